#pragma once

#include <cstdint>

#include "harness/stopwatch.h"

// A tick counter the test moves by hand.
struct FakeCounter {
    static inline std::int64_t now = 0;
    static inline std::int64_t frequency = 1;
    static std::int64_t ticks() { return now; }
    static std::int64_t ticksPerSecond() { return frequency; }
};

using FakeStopwatch = BasicStopwatch<FakeCounter>;
