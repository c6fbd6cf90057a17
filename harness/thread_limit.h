#pragma once

#include <string>

// The most threads one process can have at once, as the system states it
// without anything being tried: the smallest of the limits it sets, and which
// limit that is. A team larger than this cannot be started; a smaller one may
// still fail when other processes hold what it needs.
struct ThreadLimit {
    long nbThreads = 0;  // 0 when the system states no limit
    std::string source;  // as a user would look it up, such as "kernel.pid_max"
};

ThreadLimit processThreadLimit();
