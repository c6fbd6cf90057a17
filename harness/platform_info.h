#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Facts about the process's surroundings that each platform finds its own way.

// Every environment variable as NAME=value, in the order the system keeps them.
std::vector<std::string> environmentVariables();

// The file the OpenMP runtime was loaded from (its base name), or a note that
// it is linked into the executable itself.
std::string openmpRuntimeName();

// This machine's name on the network, or "unknown".
std::string hostName();

// The processor's name as its maker gives it, or "unknown".
std::string processorModel();

// One cache that the first processor uses, as the system describes it.
struct CacheLevel {
    int level = 0;               // 1 for the cache nearest the core
    char kind = 'u';             // 'd' data, 'i' instructions, 'u' unified (both)
    std::uintmax_t sizeKiB = 0;  // 0 when the system does not say
    int nbSharing = 0;           // logical processors using it: 1 when private, 0 when not said
    std::string sharedBy;        // those processors as a list such as "0-1,4"
};

// The caches of logical processor 0, by level, data before instructions;
// empty when the system does not describe them.
std::vector<CacheLevel> processorCaches();
