#pragma once

#include <optional>
#include <string>
#include <vector>

#include "harness/measurement_bounds.h"
#include "report/analysis/speedup_analysis.h"
#include "report/input/measured_limits.h"
#include "report/input/recorded_conditions.h"
#include "report/input/result_tables.h"

// Which limit binds a size's best team, tried in this order, against the
// ideal the team is held to (testedIdeal: p / ceil(p / P) for equal static
// blocks on bound threads, else min(p, P)):
//   disturbed   the cell's runs, or the size's serial runs, are disturbed
//               (isDisturbed, report/input/run_spread.h)
//   stalled     the team's runs waited for a processor (stallOf)
//   thread-limited  a command's team kept one processor busy (threadLimitOf)
//   caches      the vector addition above the ideal by more than
//               beyondTheIdeal, with even its slowest run above it, at a size
//               whose share per thread is within nearCacheFactor of a core's
//               cache while the whole is not
//   disturbed   any other figure above the ideal by more than beyondTheIdeal
//   disturbed   the measured cost of a region exceeds the cell's whole
//               parallel time, which holds at least one region
//   fork/join   the measured cost of a region is visibleForkJoinShare or more
//               of the cell's parallel time
//   bandwidth   the vector addition: the team's measured bandwidth is short of
//               what the ideal needs (below bandwidthShortOfIdeal of it) and
//               the cell reaches reachesBandwidthBound of that bound
//   at the ideal  a figure at or above the ideal: no limit is named
//   processors  otherwise: the ideal
// The report refuses a file holding a figure no run can measure before any of
// this: such a figure is never labelled.

inline constexpr double nearCacheFactor = 1.5;
inline constexpr double visibleForkJoinShare = 0.10;
inline constexpr double bandwidthShortOfIdeal = 0.9;
inline constexpr double reachesBandwidthBound = 0.8;

enum class Limit {
    processors,
    forkJoin,
    bandwidth,
    caches,
    disturbed,
    stalled,
    threadLimited,
    none
};

const char* limitName(Limit limit);

struct LimitContext {
    int nbProcessors = 1;
    bool unbound = false;                      // not known to be bound: held to min(p, P)
    const MeasuredLimits* measured = nullptr;  // nothing without out_limits.csv
    std::vector<CacheLevel> caches;            // empty when not known
};

// The context of the machine the results were measured on, and of the
// limits measured there, if any; the caches of the probe's file when the
// machine's record has none.
LimitContext limitContextFor(const Machine& machine, const MeasuredLimits* measured);

struct Explanation {
    Limit limit;
    std::string words;  // starts with the limit's name
};

// "disturbed: 2 of the 5 runs of `team` are more than 25% from their median:
// run again" when the cell's runs are disturbed (isDisturbed), else the like of
// the serial runs; nothing when neither is (or is known).
std::optional<std::string> disturbance(const RunSpread* cell, const RunSpread* serial,
                                       const std::string& team);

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

// What bounds each of the project's own kernels, with the figure measured
// here that shows it: the vector addition the bandwidth of the caches or of
// memory at each size the probe measured (bytesPerVectorElement a step), pi
// its in-order sum, one add after the other, whose serial steps give the
// time of one add's latency and so the steps a second a thread can reach.
// Kernels of one's own are left out: the report knows nothing of their loops.
std::vector<std::string> kernelBounds(const std::vector<BenchmarkResults>& benchmarks,
                                      const MeasuredLimits& measured);
