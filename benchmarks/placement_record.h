#pragma once

#include <functional>

#include "harness/thread_placement.h"

// What a parallel loop did under the runtime's settings of the moment: which
// thread took which share of the iterations, and where each thread ran. The
// runtime reports the settings it was given (omp_get_schedule,
// omp_get_proc_bind); this is the proof that a setting changed what happened.
// One untimed run of the loop: counting and asking for the processor cost
// time no measurement should carry.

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
