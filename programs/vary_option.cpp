/*
 * Turns the arguments of --vary into the axes of a study and describes the option for the command
 * line. Each argument is split at its first '=': the bare words schedule and binding add a
 * ready-made trial, while anything else has to be a runtime variable with a list of values, which
 * starts an axis or extends the one it has. A refusal throws UsageError, so axes are returned only
 * when every argument was accepted.
 */
#include "programs/vary_option.h"

#include <algorithm>

#include "harness/printable_text.h"
#include "harness/schedule_setting.h"

namespace {

// Does not return, so code after a call can rely on the refused condition being false.
[[noreturn]] void misuse(const std::string& message) { throw UsageError("--vary " + message); }

std::string quoted(const std::string& text) { return "\"" + escapedControls(text) + "\""; }

// The team size is the study's axis of its own (--threads): a variable that
// sets or caps it would measure other teams than the rows say.
constexpr const char* teamVariables[] = {"OMP_NUM_THREADS", "OMP_THREAD_LIMIT", "OMP_DYNAMIC"};

// Something has to follow the prefix, and the whole name has to be capitals, digits or '_':
// OMP_SCHEDULE passes, while OMP_ alone and OMP_schedule do not.
bool isRuntimeVariableName(const std::string& name) {
    for (const char* prefix : {"OMP_", "GOMP_", "KMP_"}) {
        const std::string start = prefix;
        if (name.size() > start.size() && name.compare(0, start.size(), start) == 0)
            return name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") ==
                   std::string::npos;
    }
    return false;
}

// "static;dynamic,4" gives "static" and "dynamic,4". The cast to unsigned char in the control
// check matters where char is signed: without it, bytes from 0x80 up, as in UTF-8 text, would be
// negative and refused as control characters.
std::vector<std::string> valuesIn(const std::string& name, const std::string& list) {
    std::vector<std::string> values;
    std::string::size_type start = 0;
    while (true) {
        const std::string::size_type end = list.find(';', start);
        // For the last value end is npos, and substr cuts the oversized count at the end of the
        // list. After a trailing ';' start equals the list's length, which substr allows, and the
        // empty value is refused.
        const std::string value = list.substr(start, end - start);
        if (value.empty()) misuse(name + ": empty value in " + quoted(list));
        // The study's index of settings keeps a value on one line, between tabs.
        for (const char c : value)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                misuse(name + ": a control character in " + quoted(value));
        values.push_back(value);
        if (end == std::string::npos) return values;
        start = end + 1;
    }
}

// The pointer leads into the vector, so it holds only until an axis is next added.
StudyAxis* axisOn(StudyAxes& axes, const std::string& variable) {
    for (StudyAxis& axis : axes)
        if (axis.variable == variable) return &axis;
    return nullptr;
}

void addTrial(StudyAxes& axes, StudyAxis trial) {
    if (const StudyAxis* other = axisOn(axes, trial.variable)) {
        // An axis made from NAME=VALUES has an empty trial, so a clash with one gets the second
        // message.
        if (other->trial == trial.trial) misuse(trial.trial + " given twice");
        misuse(trial.trial + ": " + trial.variable + " is varied already");
    }
    axes.push_back(std::move(trial));
}

void addValues(StudyAxes& axes, const std::string& name, const std::string& list) {
    if (!isRuntimeVariableName(name))
        misuse(quoted(name) + ": no variable of the OpenMP runtime (OMP_*, GOMP_*, KMP_*)");
    for (const char* team : teamVariables)
        if (name == team) misuse(name + ": the team sizes are the study's own axis (--threads)");
    StudyAxis* axis = axisOn(axes, name);
    // A trial's set of values is fixed: a non-empty trial marks an axis that takes no further
    // values.
    if (axis != nullptr && !axis->trial.empty())
        misuse(name + ": varied already by the trial " + axis->trial);
    if (axis == nullptr) {
        axes.push_back(StudyAxis{name, "", {}});
        // Taken after the push, which may have moved the elements.
        axis = &axes.back();
    }
    for (const std::string& value : valuesIn(name, list)) {
        if (name == "OMP_SCHEDULE" && !scheduleSettingOf(value))
            misuse(name + ": " + quoted(value) +
                   " is no schedule: [MODIFIER:]KIND[,CHUNK], KIND static, dynamic, guided or "
                   "auto, CHUNK from 1");
        // Checked against the axis as it grows, so a repeat is caught both within one list and
        // across two arguments with the same NAME.
        if (std::find(axis->values.begin(), axis->values.end(), value) != axis->values.end())
            misuse(name + ": value " + quoted(value) + " given twice");
        axis->values.push_back(value);
    }
}

}  // namespace

OptionRule varyOptionRule() {
    // Built once from the trial itself, so that the help says what it runs;
    // the rule keeps a pointer to it.
    static const std::string help = [] {
        std::string values;
        for (const std::string& value : scheduleTrial().values)
            values += (values.empty() ? "" : ", ") + value;
        return "measure every cell under each value of a runtime variable (OMP_*,\n"
               "GOMP_*, KMP_*), values apart with ';' (quote it in a shell):\n"
               "'OMP_SCHEDULE=static;dynamic,4'; NAME given again adds values; or a\n"
               "trial: schedule (" +
               values +
               "),\n"
               "binding (OMP_PROC_BIND true and false, close and spread where they\n"
               "can differ); repeatable, one axis each";
    }();
    OptionRule rule{"--vary", "NAME=VALUES", help.c_str(), ValueKind::nonEmptyText};
    rule.valueWords = "axis";
    rule.repeatable = true;
    return rule;
}

StudyAxes studyAxesOf(const std::vector<std::string>& given, const PlacementFacts& facts) {
    StudyAxes axes;
    for (const std::string& argument : given) {
        const std::string::size_type equals = argument.find('=');
        // Without '=' the count is npos and the name is the whole argument, so the trial words
        // match with or without values and those with values can be refused by name.
        const std::string name = argument.substr(0, equals);
        const bool trial = name == "schedule" || name == "binding";
        if (trial && equals != std::string::npos)
            misuse(quoted(argument) + ": the trial " + name + " takes no values");
        if (name == "schedule") {
            addTrial(axes, scheduleTrial());
        } else if (name == "binding") {
            addTrial(axes, bindingTrial(facts));
        } else if (equals == std::string::npos) {
            misuse(quoted(argument) + ": expected NAME=VALUES, or the trial schedule or binding");
        } else {
            // Only the first '=' splits, so a value may hold others.
            addValues(axes, name, argument.substr(equals + 1));
        }
    }
    // Waits until every argument is read, because a later one may add the second value:
    // OMP_SCHEDULE=static alone is refused, but passes when OMP_SCHEDULE=dynamic,4 follows. Trials
    // are held to the same rule.
    for (const StudyAxis& axis : axes)
        if (axis.values.size() < 2)
            misuse(axis.variable + ": one value, nothing to compare: give two or more, or set " +
                   axis.variable + " in the environment");
    return axes;
}
