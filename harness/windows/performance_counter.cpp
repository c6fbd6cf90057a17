#include "harness/performance_counter.h"

#include <windows.h>

// Windows' high-resolution counter: monotonic, at a rate fixed at boot that
// QueryPerformanceFrequency reports. The Stopwatch reads that rate once.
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
