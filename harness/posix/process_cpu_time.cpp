#include "harness/process_cpu_time.h"

#include <time.h>

// The scheduler's own account, to the nanosecond, summed over every thread.
double processCpuSeconds() {
    timespec now{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0) return -1.0;
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

const char* processCpuTimeSource() { return "CPU time of all the process's threads"; }
