#include <stdlib.h>

#include "harness/platform_info.h"

std::vector<std::string> environmentVariables() {
    std::vector<std::string> variables;
    for (char** entry = _environ; entry != nullptr && *entry != nullptr; ++entry)
        variables.emplace_back(*entry);
    return variables;
}

// The Windows build links the OpenMP runtime statically.
std::string openmpRuntimeName() { return "linked into the executable"; }
