#pragma once

#include <algorithm>

// The best a team of p threads bound to P processors can do with a static
// schedule: every thread gets an equal block, so the processor that holds the
// most threads, ceil(p / P) of them, finishes last. p / ceil(p / P): p while
// p <= P, then a saw-tooth (3 threads on 2 processors: 1.5, 4: 2, 5: 1.67).
// The sweep holds a cell to it before calling it settled, and the report
// judges figures by it.
inline double idealSpeedUp(int nbThreads, int nbProcessors) {
    const int processors = std::max(nbProcessors, 1);
    const int threadsOnTheBusiest = (nbThreads + processors - 1) / processors;
    return static_cast<double>(nbThreads) / threadsOnTheBusiest;
}
