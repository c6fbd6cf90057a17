#pragma once

#include <cstdint>

// The platform's high-resolution, monotonic tick counter. Each platform
// supplies one source file that defines these two functions.
struct PerformanceCounter {
    static std::int64_t ticks();
    static std::int64_t ticksPerSecond();
};
