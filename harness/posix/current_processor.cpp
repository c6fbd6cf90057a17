#include "harness/current_processor.h"

#if defined(__linux__)
#include <sched.h>
#endif

int currentProcessor() {
#if defined(__linux__)
    return sched_getcpu();
#else
    return -1;
#endif
}

// On Linux, sched_getaffinity of "process" 0 is the calling thread's own mask.
std::vector<int> threadAllowedProcessors() {
    std::vector<int> processors;
#if defined(__linux__)
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) != 0) return processors;
    for (int id = 0; id < CPU_SETSIZE; ++id)
        if (CPU_ISSET(id, &mask)) processors.push_back(id);
#endif
    return processors;
}
