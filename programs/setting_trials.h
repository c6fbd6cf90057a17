#pragma once

#include <vector>

#include "harness/study_axes.h"

// The named trials of --vary: a first comparison a user can ask for without
// knowing the runtime's values.

// What decides whether two bindings can place a team differently: the places
// the threads are bound to (with binding on and no OMP_PLACES, one per
// processor the process may run on) and the team sizes of the study.
struct PlacementFacts {
    int nbPlaces = 0;
    std::vector<int> teams;
};

// The schedule chunk of the trial's small chunks: 16 iterations, one 64-byte
// cache line of the vector loop's floats, so no two threads write one line.
inline constexpr int smallScheduleChunk = 16;
// The trial's coarse dynamic chunk: few enough grabs to cost next to nothing
// at the study's sizes, enough chunks that a fast thread takes work from a
// slow one.
inline constexpr int largeScheduleChunk = 1024;

// OMP_SCHEDULE: static, static,16, dynamic,16, dynamic,1024, guided. A chunk
// counts the loop's iterations: elements of the vector loop, blocks of 32
// steps of the pi loop.
StudyAxis scheduleTrial();

// close and spread place a team differently only when it has at least two
// threads and fewer than there are places: a team of one sits on its
// master's place under both, and a team as large as the places, or larger,
// fills them alike. On a machine of 2 processors with teams 1 and 2 they never
// differ.
bool bindingsCanDiffer(const PlacementFacts& facts);

// OMP_PROC_BIND: bound (true) and unbound (false), then close and spread
// where the facts let them differ.
StudyAxis bindingTrial(const PlacementFacts& facts);
