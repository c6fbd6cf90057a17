#pragma once

#include "harness/stopwatch.h"

// The cost of forming and joining a team, measured as the classic OpenMP
// overhead benchmarks do: many regions in a row, each thread running one
// short body, against a serial reference that runs the same body as often.

// The two constructs the benchmarks time: a parallel region sharing a loop
// statically (vector addition), and the same with a sum reduction (pi).
enum class RegionKind { loop, reduction };

// Each region's loop has one iteration per thread, and an iteration runs this
// chain of dependent arithmetic: long enough to be a body, short beside the
// cost of a region.
inline constexpr int bodyLength = 100;

// Seconds per region of nbRegions regions of nbThreads threads timed in one
// interval; `grantedThreads` is the smallest team the runtime formed.
double timeRegions(RegionKind kind, int nbThreads, int nbRegions, Stopwatch& timer,
                   int& grantedThreads);

// Seconds per body of nbBodies bodies run serially in one interval.
double timeSerialBodies(RegionKind kind, int nbBodies, Stopwatch& timer);
