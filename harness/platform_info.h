#pragma once

#include <string>
#include <vector>

#include "harness/cache_level.h"

// Facts about the process's surroundings that each platform finds its own way.

// Every environment variable as NAME=value, in the order the system keeps them.
std::vector<std::string> environmentVariables();

// The file the OpenMP runtime was loaded from (its base name), or a note that
// it is linked into the executable itself.
std::string openmpRuntimeName();

// The processors online on this machine, whichever of them this process is
// bound to; 0 when the system does not say.
int machineProcessorCount();

// This machine's name on the network, or "unknown".
std::string hostName();

// The processor's name as its maker gives it, or "unknown".
std::string processorModel();

// The caches of logical processor 0, by level, data before instructions;
// empty when the system does not describe them.
std::vector<CacheLevel> processorCaches();
