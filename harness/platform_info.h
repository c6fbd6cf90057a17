#pragma once

#include <string>
#include <vector>

// Facts about the process's surroundings that each platform finds its own way.

// Every environment variable as NAME=value, in the order the system keeps them.
std::vector<std::string> environmentVariables();

// The file the OpenMP runtime was loaded from (its base name), or a note that
// it is linked into the executable itself.
std::string openmpRuntimeName();
