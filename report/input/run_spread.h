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
};

// How many of `seconds` lie more than farFromCentre from `centralTime`.
int nbFarFrom(const std::vector<double>& seconds, double centralTime);

// At least nbFarForDisturbed far runs, and at least shareFarForDisturbed of
// them.
bool isDisturbed(const RunSpread& spread);
