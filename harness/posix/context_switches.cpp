#include "harness/context_switches.h"

#include <sys/resource.h>

// The process's count covers every thread, the OpenMP team's included.
long long involuntaryContextSwitches() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return -1;
    return static_cast<long long>(usage.ru_nivcsw);
}
