#include <windows.h>

#include "harness/performance_counter.h"

// The counter's rate is fixed at boot; reading it costs next to nothing, so it
// is not cached here.
std::int64_t PerformanceCounter::ticks() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

std::int64_t PerformanceCounter::ticksPerSecond() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}
