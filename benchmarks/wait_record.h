#pragma once

// What a team's threads do while their master works alone between two
// parallel regions: spin, ready for the next region (an active wait), or
// sleep (a passive one). The runtime reports no wait policy, and a loop's
// figures only hint at it; the processor time spent while the master sleeps
// says it: a spinning thread keeps using its processor, a sleeping one does
// not. The proof that OMP_WAIT_POLICY took effect, read from one untimed gap.

struct WaitRecord {
    int nbThreads = 0;        // the team the runtime granted
    double idleSeconds = 0;   // how long the master slept between the regions
    double cpuSeconds = -1;   // the process's processor time over that gap; negative where unknown
};

// Forms a team of nbThreads, lets it go, sleeps idleSeconds in the master
// alone, and forms the team again.
WaitRecord recordTeamWait(int nbThreads, double idleSeconds);
