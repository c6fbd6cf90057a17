#pragma once

#include "harness/thread_placement.h"

// What a team's threads do while their master works alone between two
// parallel regions: spin, ready for the next region (an active wait), or
// sleep (a passive one). The runtime reports no wait policy, and a loop's
// figures only hint at it; the processor time spent while the master sleeps
// says it: a spinning thread keeps using its processor, a sleeping one does
// not. The proof that OMP_WAIT_POLICY took effect, read from one untimed gap.

// Forms a team of nbThreads, lets it go, sleeps idleSeconds in the master
// alone, and forms the team again.
WaitRecord recordTeamWait(int nbThreads, double idleSeconds);
