#pragma once

#include "harness/median.h"
#include "mpi/rank_world.h"

// What the collective steps of one timed run cost on this world, as the root
// sees them, in seconds: a barrier (outside the interval: it only lines the
// ranks up) and the reduction of one double (inside the pi interval). Each is
// timed alone, right after the ranks leave a barrier together, many times.
struct CollectiveCosts {
    Spread barrier;
    Spread reduce;
};

// Collective: every rank of the world calls it.
CollectiveCosts measureCollectiveCosts(const RankWorld& world);
