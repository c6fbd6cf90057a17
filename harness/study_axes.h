#pragma once

#include <string>
#include <utility>
#include <vector>

// The settings a study compares: each axis is one variable of the OpenMP
// runtime and the values it takes, and every cell is measured under each
// combination of one value per axis.

struct StudyAxis {
    std::string variable;             // "OMP_SCHEDULE"
    std::string trial;                // the named trial it came from ("schedule"), or ""
    std::vector<std::string> values;  // in the order given, none twice
};

using StudyAxes = std::vector<StudyAxis>;

// One value of every axis, as (variable, value) in the axes' order.
struct StudySetting {
    std::vector<std::pair<std::string, std::string>> variables;
};

// Every combination of one value per axis: the first axis changes slowest,
// each axis's values in their order. No axis: one setting with no variables,
// the study as it runs today.
std::vector<StudySetting> settingsOf(const StudyAxes& axes);

// "OMP_SCHEDULE=dynamic,4 OMP_PROC_BIND=true"; "" for no variables.
std::string settingText(const StudySetting& setting);

// Whether a variable's value can be set from inside a running process, by the
// runtime's own call: only the schedule, and it reaches only the loops written
// schedule(runtime). Everything else is read as the runtime loads, so a
// setting of it needs a process of its own started with it.
bool setByRuntimeCall(const std::string& variable);
