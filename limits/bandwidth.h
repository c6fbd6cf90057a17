#pragma once

#include <cstdint>
#include <vector>

#include "harness/measurement_bounds.h"
#include "harness/platform_info.h"
#include "harness/stopwatch.h"

// The vector addition's bandwidth: its own loops, timed as the benchmark
// times them, and counted as the loop names its data, bytesPerVectorElement
// an element (two floats read, one written).

// "Beyond the caches": this many times the largest cache the system names.
inline constexpr int beyondCacheFactor = 4;
// At most this much in the three vectors, so that the probe stays short.
inline constexpr std::uint64_t largestVectorBytes = std::uint64_t(1) << 30;

struct VectorRun {
    double seconds;
    int grantedThreads;
};

// One run over `size` elements: the serial loop for a team of 1, else the
// parallel loop with a team of nbThreads.
VectorRun timeVectorAddition(const float* a, const float* b, float* c, int size, int nbThreads,
                             Stopwatch& timer);

double gigabytesPerSecond(int size, double seconds);

// A size whose three vectors outgrow the caches: beyondCacheFactor times the
// largest cache of `caches` (all of largestVectorBytes when they are not
// known), within largestVectorBytes and half of `memoryLimit` (0: none
// stated), and never below `atLeast`.
int sizeBeyondCaches(const std::vector<CacheLevel>& caches, std::uint64_t memoryLimit, int atLeast);
