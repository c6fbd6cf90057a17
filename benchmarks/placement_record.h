#pragma once

#include <functional>
#include <vector>

// What a parallel loop did under the runtime's settings of the moment: which
// thread took which share of the iterations, and where each thread ran. The
// runtime reports the settings it was given (omp_get_schedule,
// omp_get_proc_bind); this is the proof that a setting changed what happened.
// One untimed run of the loop: counting and asking for the processor cost
// time no measurement should carry.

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

// Any loop of nbIterations under schedule(runtime): `iteration(i)` is its body.
PlacementRecord recordPlacement(int nbIterations, int nbThreads,
                                const std::function<void(int)>& iteration);

// The vector loop c[i] = b[i] + a[i] under schedule(runtime), as
// addVectorsRuntimeSchedule runs it: an iteration is an element.
PlacementRecord recordVectorPlacement(const float* a, const float* b, float* c, int size,
                                      int nbThreads);

// The pi loop under schedule(runtime), as sumPiTermsRuntimeSchedule runs it:
// an iteration is a block of 32 steps. som gets the sum, added in thread
// order, so that the loop cannot be left out.
PlacementRecord recordPiPlacement(int nbPas, double step, int nbThreads, double& som);

// Whether two records of one loop dealt the iterations differently: a team
// of another size, or a thread that ran other iterations (how many, from
// where, in how many ranges). What a schedule changes.
bool sharesDiffer(const PlacementRecord& first, const PlacementRecord& second);

// Whether two records placed the team differently: a thread on another place,
// or allowed other processors. What a binding changes; which processor an
// unbound thread happened to be seen on is left out, since it changes by
// itself.
bool placesDiffer(const PlacementRecord& first, const PlacementRecord& second);
