#pragma once

#include <cstdint>
#include <string>

// The most memory this process may hold, as the system states it without
// anything being tried: the smaller of the physical memory and a limit in
// force on the process, and which of them that is.
struct MemoryLimit {
    std::uint64_t nbBytes = 0;  // 0 when the system states nothing
    std::string source;         // as a user would look it up, such as "ulimit -v"
};

MemoryLimit processMemoryLimit();
