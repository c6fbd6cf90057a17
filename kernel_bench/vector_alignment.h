#pragma once

#include <vector>

#include "harness/stopwatch.h"

// The 2-thread vector addition within the caches, on vectors that start a
// cache line against the same vectors moved 16 bytes past it, where plain
// new float[n] puts them: what allocating the vectors on a line buys.
//
// Rounds alternate the two placements in one process, so that both meet the
// same moments of a noisy machine; each round times a batch of calls of each,
// long enough for the clock, and takes the time of one call.

inline constexpr int alignmentVectorLength = 100000;  // 3 x 400 KB: in the caches
inline constexpr int alignmentTeam = 2;
inline constexpr int alignmentRounds = 31;
inline constexpr int alignmentCallsPerRound = 500;
// The offset where the allocator's own blocks of this size start.
inline constexpr int allocatorOffsetBytes = 16;
// Bytes a call moves per element: two floats read, one written (the line a
// store first reads is not counted: it is the hardware's cost, not the loop's).
inline constexpr double bytesPerElement = 12.0;

struct AlignmentRounds {
    std::vector<double> onLineGBs;  // one figure per round
    std::vector<double> offLineGBs;
    std::vector<double> offOverOnTime;  // the time ratio of the same round
    int smallestTeam = 0;               // the smallest team the runtime formed
};

AlignmentRounds measureVectorAlignment(Stopwatch& timer);
