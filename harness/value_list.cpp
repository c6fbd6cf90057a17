/*
 * Turns the text of a list into numbers in one pass from left to right: items are cut at commas,
 * bounds at colons, and each range is walked value by value. A lone value is a range from itself
 * to itself, so the same loop checks it. The first fault throws, so a caller gets the complete
 * list or nothing.
 */
#include "harness/value_list.h"

#include <set>

#include "harness/printable_text.h"
#include "harness/text_format.h"

namespace {

std::string quoted(const std::string& text) { return "\"" + escapedControls(text) + "\""; }

[[noreturn]] void refuse(const std::string& message) { throw ValueListError(message); }

}  // namespace

std::int64_t wholeNumberIn(const std::string& text, std::int64_t largest, const char* what) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        refuse(quoted(text) + " is not a whole number");
    std::int64_t value = 0;
    for (const char digit : text) {
        value = value * 10 + (digit - '0');
        // Tested after each digit, so a long number stops early: with largest 100, "12345" is
        // refused at 123.
        if (value > largest)
            refuse(std::string(what) + " " + text + " is beyond " + std::to_string(largest));
    }
    return value;
}

// Ranges are expanded in 64 bits: FIRST + STEP may pass 2147483647 on the
// way to finding that it is past LAST.
std::vector<int> expandedValueList(const std::string& text, const ValueListRules& rules) {
    if (text.empty()) refuse("empty list");
    std::vector<int> values;
    std::set<int> seen;
    for (const std::string& item : split(text, ',')) {
        if (item.empty()) refuse("empty item in " + quoted(text));
        const std::vector<std::string> bounds = split(item, ':');
        const std::size_t nbBounds = bounds.size();
        if (nbBounds > 3 || (nbBounds == 2 && rules.stepRequired)) {
            refuse(quoted(item) + " is neither a " + rules.valueName + " nor a range FIRST:LAST" +
                   (rules.stepRequired ? ":STEP" : "[:STEP]"));
        }
        const std::int64_t first = wholeNumberIn(bounds[0], rules.largest, rules.valueName);
        std::int64_t last = first;
        std::int64_t step = 1;
        if (nbBounds > 1) {
            last = wholeNumberIn(bounds[1], rules.largest, rules.valueName);
            if (nbBounds == 3) step = wholeNumberIn(bounds[2], rules.largest, "step");
            // With a step of 0 the loop below would never pass last.
            if (step == 0) refuse("step 0 in " + quoted(item));
            if (first > last) refuse("range " + quoted(item) + " starts past its end");
        }
        // "2:9:3" gives 2, 5 and 8; the next value, 11, is past 9 and ends the loop.
        for (std::int64_t value = first; value <= last; value += step) {
            if (value < 1)
                refuse(std::string(rules.valueName) + " " + std::to_string(value) + " is below 1");
            // The set spans all items, so "2:4,3" is refused at its second 3.
            if (!seen.insert(static_cast<int>(value)).second)
                refuse(std::to_string(value) + " appears twice");
            // Tested before the value is added, so a list of exactly largestValueList values
            // passes.
            if (values.size() == largestValueList)
                refuse("more than " + std::to_string(largestValueList) + " values");
            values.push_back(static_cast<int>(value));
        }
    }
    return values;
}
