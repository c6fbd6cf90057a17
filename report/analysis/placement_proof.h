#pragma once

#include <optional>
#include <string>
#include <vector>

#include "harness/study_axes.h"
#include "harness/thread_placement.h"
#include "report/input/settings_study.h"

// The proof that each setting took effect: not what the runtime was told, but
// what its loops and teams did under it (harness/thread_placement.h), set
// against what they did under the axis's first value.

// "thread 0: 500 iterations in 1 range from 0, place 0, on 0 (allowed 0);
// thread 1: ...": one loop's record in one line.
std::string placementLine(const PlacementRecord& record);

// "waiting threads busy 0.98 of 1" for a team's wait; "waiting threads busy:
// unknown" where the processor time is not kept finely.
std::string waitLine(const WaitRecord& record);

// Two waits differ when their busy waiting threads differ by at least this
// much: a spinning thread counts one, a sleeping one none, and a noisy
// machine moves the count by a fraction.
inline constexpr double busyThreadsApart = 0.5;

// What one value of an axis changed against the axis's first value, over
// every pair of settings that differ in that axis alone.
struct ValueEffect {
    std::string variable;
    std::string value;
    std::string firstValue;
    int nbLoopsCompared = 0;  // records of one loop (benchmark, size, team) under both
    int nbSharesDiffer = 0;
    int nbPlacesDiffer = 0;
    int nbWaitsCompared = 0;  // teams whose wait is known under both
    int nbWaitsDiffer = 0;
    // The largest team's busy waiting threads under the first value and this
    // one, from the last pair compared; nothing where unknown.
    std::optional<double> busyUnderFirst;
    std::optional<double> busyUnderValue;
    int largestTeam = 0;   // the largest team granted among the loops compared
    int nbProcessors = 0;  // of the machine that measured, 0 where unknown
};

// One effect per value of each axis after its first, in the axes' order.
std::vector<ValueEffect> valueEffects(const StudyAxes& axes,
                                      const std::vector<SettingResults>& settings);

// The effect in words: "dynamic,16 dealt the iterations differently from
// static in 4 of 4 loops", "true placed the threads differently from false
// ...", "passive left 0.01 waiting threads busy where active left 0.98", or,
// where none of these changed, that nothing recorded did.
std::string effectWords(const ValueEffect& effect);
