#include "harness/performance_counter.h"

#include <time.h>

namespace {
constexpr std::int64_t nanosecondsPerSecond = 1000000000;
}

// CLOCK_MONOTONIC never jumps with the wall clock, and expressing it in
// nanoseconds gives a fixed, known tick rate.
std::int64_t PerformanceCounter::ticks() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * nanosecondsPerSecond + now.tv_nsec;
}

std::int64_t PerformanceCounter::ticksPerSecond() { return nanosecondsPerSecond; }
