#pragma once

#include <vector>

// When the runs of one measurement say the machine was busy: a run more than
// farFromCentre (a share of the central time) from its measurement's central
// time is far off, and nbFarForDisturbed such runs of five disturb the
// measurement, whatever its median says. One far run is what the median is
// for. Of more runs (a measurement that took more to settle), the same share:
// two far runs of twenty leave the median and its interval where the quiet
// runs put them. The single-process and the rank studies' summaries both
// judge by this rule.
inline constexpr double farFromCentre = 0.25;
inline constexpr int nbFarForDisturbed = 2;
inline constexpr double shareFarForDisturbed = 0.4;

// A run whose processor time is at most oneProcessorShare of its wall time
// had no more than one processor's worth of work done in it; one at least
// busyShare of it kept a processor busy throughout (compute-bound).
inline constexpr double oneProcessorShare = 1.1;
inline constexpr double busyShare = 0.9;
// Processor time above the wall time this many times over is no measurement.
inline constexpr double mostProcessorsPerRun = 4096;

// The timed runs behind one measurement (or behind the serial time of one
// size).
struct RunSpread {
    double fastest = 0;  // seconds
    double slowest = 0;
    double centralTime = 0;  // what the result file stands on: the runs' median or mean
    int nbRuns = 0;
    int fewestGranted = 0;  // smallest team the run time actually formed
    int firstLine = 0;
    int nbFarFromCentre = 0;  // runs more than farFromCentre away from centralTime
    // The median's distribution-free interval over the runs (ranks from the
    // binomial(n, 1/2)) and its coverage, 0 to 1: none for a single run.
    double intervalLower = 0;
    double intervalUpper = 0;
    double coverage = 0;
    // Runs during which the system gave a processor of this process to
    // another thread or process (involuntary context switches above 0).
    int nbSwitched = 0;
    int nbSwitchesCounted = 0;  // runs whose switches the system counted
    // Runs whose processor time is on record; of them, those that kept at
    // most one processor busy (processor time within oneProcessorShare of the
    // wall time) and those that kept one busy throughout (at least busyShare).
    int nbProcessorTimed = 0;
    int nbOneProcessor = 0;
    int nbBusy = 0;
};

// How many of `seconds` lie more than farFromCentre from `centralTime`.
int nbFarFrom(const std::vector<double>& seconds, double centralTime);

// At least nbFarForDisturbed far runs, and at least shareFarForDisturbed of
// them.
bool isDisturbed(const RunSpread& spread);
