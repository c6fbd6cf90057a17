#include "harness/current_processor.h"

#include "harness/process_restart.h"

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

// On Linux the affinity mask of "process" 0 is the calling thread's own, which
// allowedProcessors already reads.
std::vector<int> threadAllowedProcessors() { return allowedProcessors(); }
