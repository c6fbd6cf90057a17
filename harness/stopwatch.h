#pragma once

#include <cstdint>

#include "harness/performance_counter.h"

// Wall-clock interval timer over a tick counter. The counter is a template
// parameter so that tests can drive the arithmetic with a counter of their own,
// while the real timer stays a plain three-field class with nothing virtual.
template <typename Counter>
class BasicStopwatch {
public:
    BasicStopwatch() : startCount(0), stopCount(0), frequency(Counter::ticksPerSecond()) {}

    void start() { startCount = Counter::ticks(); }

    // Seconds since the last start(). startCount is left alone, so two calls
    // after one start() measure from the same point.
    double elapsed() {
        stopCount = Counter::ticks();
        const std::int64_t ticks = stopCount - startCount;
        return static_cast<double>(ticks) / static_cast<double>(frequency);
    }

private:
    std::int64_t startCount;
    std::int64_t stopCount;
    std::int64_t frequency;
};

using Stopwatch = BasicStopwatch<PerformanceCounter>;
