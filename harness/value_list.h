#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A list of whole numbers as the user writes it on a command line, and as
// out_environment.txt keeps it: values and ranges FIRST:LAST[:STEP],
// comma-separated ("100000:1000000:100000", "2:9", "2,4,8").

// A list may hold this many values once its ranges are expanded: more sizes
// than anyone waits for, and a bound on what a mistyped step can allocate.
inline constexpr std::size_t largestValueList = 100000;

struct ValueListRules {
    const char* valueName;  // "size", "team"
    std::int64_t largest;
    bool stepRequired;
};

// What is wrong with a list or a number, in a message that the caller puts
// after the name of the option or line it came from.
class ValueListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Digits only: no sign, blank or exponent. Anything past largest is reported
// as such rather than wrapped, however many digits it has. Throws
// ValueListError.
std::int64_t wholeNumberIn(const std::string& text, std::int64_t largest, const char* what);

// The values of a list in the order written. Each is from 1 to
// rules.largest, none appears twice, and a range never starts past its end.
// Throws ValueListError.
std::vector<int> expandedValueList(const std::string& text, const ValueListRules& rules);
