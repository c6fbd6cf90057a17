#pragma once

#include <vector>

// When the runs of one measurement say the machine was busy: a run more than
// farFromCentre (a share of the central time) from its measurement's central
// time is far off, and nbFarForDisturbed such runs disturb the measurement,
// whatever its median says. One far run is what the median is for. The
// single-process and the rank studies' summaries both judge by this rule.
inline constexpr double farFromCentre = 0.25;
inline constexpr int nbFarForDisturbed = 2;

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
};

// How many of `seconds` lie more than farFromCentre from `centralTime`.
int nbFarFrom(const std::vector<double>& seconds, double centralTime);

bool isDisturbed(const RunSpread& spread);
