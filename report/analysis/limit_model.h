#pragma once

#include <optional>
#include <string>
#include <vector>

#include "harness/measurement_bounds.h"
#include "report/analysis/speedup_analysis.h"
#include "report/input/measured_limits.h"
#include "report/input/result_tables.h"

// Which limit binds a size's best team, tried in this order:
//   disturbed   the cell's runs, or the size's serial runs, are disturbed
//               (disturbedRuns: at least nbFarForDisturbed of them, and at
//               least shareFarForDisturbed of them, are more than
//               farFromCentre from their median)
//   caches      the vector addition above the ceiling (the ideal; min(p, P)
//               when unbound) by more than beyondTheIdeal, with even its slowest
//               run above it, at a size whose share per thread is within
//               nearCacheFactor of a core's cache while the whole is not
//   disturbed   any other figure above the ceiling by more than beyondTheIdeal
//   fork/join   the measured cost of a region is visibleForkJoinShare or more
//               of the cell's parallel time
//   bandwidth   the vector addition: the team's measured bandwidth is short of
//               what the ideal needs (below bandwidthShortOfIdeal of it) and
//               the cell reaches reachesBandwidthBound of that bound
//   processors  otherwise: the ideal p / ceil(p / P)
// The report refuses a file holding a figure no run can measure before any of
// this: such a figure is never labelled.

// Two far runs of five: the count the rule was made for. Of more runs (a
// measurement that took more to settle), the same share: two far runs of
// twenty leave the median and its interval where the quiet runs put them.
inline constexpr int nbFarForDisturbed = 2;
inline constexpr double shareFarForDisturbed = 0.4;

// Whether so many of a measurement's runs lie far from its median that the
// median may itself be a disturbed run.
bool disturbedRuns(const RunSpread& spread);
inline constexpr double nearCacheFactor = 1.5;
inline constexpr double visibleForkJoinShare = 0.10;
inline constexpr double bandwidthShortOfIdeal = 0.9;
inline constexpr double reachesBandwidthBound = 0.8;

enum class Limit { processors, forkJoin, bandwidth, caches, disturbed };

const char* limitName(Limit limit);

struct LimitContext {
    int nbProcessors = 1;
    bool unbound = false;
    const MeasuredLimits* measured = nullptr;  // nothing without out_limits.csv
    std::vector<CacheLevel> caches;            // empty when not known
};

struct Explanation {
    Limit limit;
    std::string words;  // starts with the limit's name
};

Explanation explainBestTeam(const BenchmarkResults& results, const SizeSummary& best,
                            const LimitContext& context);

// The cache of one core: the largest level-2 data or unified cache, else the
// largest level-1 data cache; 0 when none is known.
double coreCacheKiB(const std::vector<CacheLevel>& caches);

// The measured cost of a region of the benchmark's construct, in seconds.
std::optional<double> forkJoinSeconds(const BenchmarkResults& results,
                                      const MeasuredLimits& measured, int nbThreads);

// The ideal slowed by that cost: T1 / (T1 / ideal + cost).
double forkJoinModel(double serialTime, double ideal, double costSeconds);

// What the team's bandwidth allows the vector addition, B(p) / B(1), at the
// measured size nearest `size`; nothing when that team or the serial loop
// was not measured. `measuredSize` tells which size it took.
std::optional<double> bandwidthBound(const MeasuredLimits& measured, int size, int nbThreads,
                                     int* measuredSize = nullptr);
