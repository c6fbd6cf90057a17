#pragma once

#include <vector>

// What a parallel loop did under the runtime's settings of the moment, as the
// loop itself saw it: which thread took which share of the iterations, and
// where each thread ran. The runtime reports only the settings it was given
// (omp_get_schedule, omp_get_proc_bind); a record of what happened is the
// proof that a setting changed anything. The benchmarks take the records
// (placement_record.h); the result files keep them and the report compares
// them.

struct ThreadPlacement {
    int thread = 0;              // omp_get_thread_num()
    long long nbIterations = 0;  // the iterations it ran
    // Runs of consecutive iterations it took: two chunks back to back make one.
    int nbRanges = 0;
    long long firstIteration = -1;  // the first it ran; -1 when it ran none
    int place = -1;                 // omp_get_place_num(): -1 when not bound to a place
    // The processors it was seen on as it joined and at each range's start,
    // ascending, each once.
    std::vector<int> processors;
    std::vector<int> allowedProcessors;  // its affinity mask during the loop; empty where unknown
};

struct PlacementRecord {
    int nbThreads = 0;                     // the team the runtime granted
    std::vector<ThreadPlacement> threads;  // by thread number
};

// Whether two records of one loop dealt the iterations differently: a team
// of another size, or a thread that ran other iterations (how many, from
// where, in how many ranges). What a schedule changes.
bool sharesDiffer(const PlacementRecord& first, const PlacementRecord& second);

// Whether two records placed the team differently: a thread on another place,
// or allowed other processors. What a binding changes; which processor an
// unbound thread happened to be seen on is left out, since it changes by
// itself.
bool placesDiffer(const PlacementRecord& first, const PlacementRecord& second);

// What a team's threads did while their master worked alone between two
// parallel regions: spin, ready for the next region (an active wait), or sleep
// (a passive one). The runtime reports no wait policy; the processor time the
// process used while its master slept says it.
struct WaitRecord {
    int nbThreads = 0;       // the team the runtime granted
    double idleSeconds = 0;  // how long the master slept between the regions
    double cpuSeconds = -1;  // the process's processor time over that gap; negative where unknown
};

// The waiting threads' share of the gap: about 0 when they slept, about
// nbThreads - 1 when each spun on a processor of its own. Negative where the
// processor time is unknown.
double busyWaitingThreads(const WaitRecord& record);
