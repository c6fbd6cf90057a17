/*
 * Names what holds back the best team of a size, and states what the measured bandwidth and the
 * serial pi loop allow. limitContextFor gathers the processors, the binding, the caches and any
 * probe measurements, and explainBestTeam tries one cause after another and returns the first that
 * fits. Doubts about the runs come before any model, and the processors are the answer left when
 * nothing else applies. kernelBounds stands apart: it needs the probe's measurements but no best
 * team.
 */
#include "report/analysis/limit_model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "harness/result_formats.h"
#include "harness/text_format.h"

namespace {

std::string megabytes(double bytes) { return printed("%.1f MB", bytes / 1e6); }

std::string cacheName(const CacheLevel& cache) { return "L" + cacheLevelTag(cache); }

// Looks for the largest level 2 cache that is not an instruction cache, and turns to level 1 only
// when there is none; higher levels are never considered. The pointer leads into the vector passed
// in, which must outlive it. Null means that neither level is recorded.
const CacheLevel* coreCache(const std::vector<CacheLevel>& caches) {
    const CacheLevel* found = nullptr;
    for (const int level : {2, 1}) {
        for (const CacheLevel& cache : caches) {
            if (cache.level != level || cache.kind == 'i') continue;
            if (found == nullptr || cache.sizeKiB > found->sizeKiB) found = &cache;
        }
        if (found != nullptr) return found;
    }
    return nullptr;
}

// The measurements are ordered by size, then team: found by halving, so that
// explaining every size does not grow with the square of their number.
const Measurement* measurementOf(const BenchmarkResults& results, int size, int nbThreads) {
    const auto& all = results.measurements;
    const auto m = std::lower_bound(all.begin(), all.end(), std::make_pair(size, nbThreads),
                                    [](const Measurement& a, const std::pair<int, int>& b) {
                                        return std::make_pair(a.size, a.nbThreads) < b;
                                    });
    // lower_bound stops at the first cell not before the one asked for, which may be a different
    // cell, so size and team are compared again.
    return m != all.end() && m->size == size && m->nbThreads == nbThreads ? &*m : nullptr;
}

}  // namespace

const char* limitName(Limit limit) {
    switch (limit) {
        case Limit::processors:
            return "processors";
        case Limit::forkJoin:
            return "fork/join";
        case Limit::bandwidth:
            return "bandwidth";
        case Limit::caches:
            return "caches";
        case Limit::disturbed:
            return "disturbed";
        case Limit::stalled:
            return "stalled";
        case Limit::threadLimited:
            return "thread-limited";
        case Limit::none:
            return "at the ideal";
    }
    return "";
}

// Returns 0 where no such cache is recorded, so a caller must not take 0 for a real size.
double coreCacheKiB(const std::vector<CacheLevel>& caches) {
    const CacheLevel* cache = coreCache(caches);
    return cache == nullptr ? 0 : static_cast<double>(cache->sizeKiB);
}

// The cost of a loop region applies to vector and the cost of a reduction to any other name. Costs
// are stored in microseconds, hence the 1e-6, and a negative one counts as zero. A team that was
// not measured gives nothing; no cost is guessed from its neighbours.
std::optional<double> forkJoinSeconds(const BenchmarkResults& results,
                                      const MeasuredLimits& measured, int nbThreads) {
    const auto& costs =
        results.name == "vector" ? measured.forkJoinLoop : measured.forkJoinReduction;
    const auto cost = costs.find(nbThreads);
    if (cost == costs.end()) return std::nullopt;
    return std::max(cost->second, 0.0) * 1e-6;
}

// Adds the cost of one region to the ideal parallel time. A serial time of 100 µs with an ideal of
// 4 and a cost of 5 µs gives 100 / (25 + 5) = 3.33. The serial time must be in seconds, like the
// cost.
double forkJoinModel(double serialTime, double ideal, double costSeconds) {
    return serialTime / (serialTime / ideal + costSeconds);
}

// Returns how many times one thread's bandwidth the team reaches, at the measured size nearest to
// the one asked for. If that size lacks the team or the single thread, the result is empty and the
// next nearest size is not tried. measuredSize is written only on success.
std::optional<double> bandwidthBound(const MeasuredLimits& measured, int size, int nbThreads,
                                     int* measuredSize) {
    const std::map<int, double>* nearest = nullptr;
    double distance = 0;
    int nearestSize = 0;
    for (const auto& [measuredAt, teams] : measured.bandwidth) {
        // Distance is the ratio of the sizes, not their difference. For size 1000, a measurement
        // at 5000 (ln 5 = 1.61) is nearer than one at 100 (ln 10 = 2.30), though the difference is
        // larger.
        const double d = std::fabs(std::log(static_cast<double>(measuredAt) / size));
        if (nearest == nullptr || d < distance) {
            nearest = &teams;
            distance = d;
            nearestSize = measuredAt;
        }
    }
    if (nearest == nullptr) return std::nullopt;
    const auto serial = nearest->find(1);
    const auto team = nearest->find(nbThreads);
    if (serial == nearest->end() || team == nearest->end()) return std::nullopt;
    if (measuredSize != nullptr) *measuredSize = nearestSize;
    return team->second / serial->second;
}

// Looks at the team's runs first and at the serial runs only if those are quiet, so one cause is
// named even when both are disturbed. Either pointer may be null, which skips that side.
std::optional<std::string> disturbance(const RunSpread* cell, const RunSpread* serial,
                                       const std::string& team) {
    const std::string far = printed("more than %.0f%% from their median", farFromCentre * 100);
    if (cell != nullptr && isDisturbed(*cell)) {
        return printed("disturbed: %d of the %d runs of %s are ", cell->nbFarFromCentre,
                       cell->nbRuns, team.c_str()) +
               far + ": run again";
    }
    if (serial != nullptr && isDisturbed(*serial)) {
        return printed("disturbed: %d of the %d serial runs are ", serial->nbFarFromCentre,
                       serial->nbRuns) +
               far + ": run again";
    }
    return std::nullopt;
}

// The order of the checks decides the answer, since the first that fits returns. Disturbed,
// stalled and thread-limited runs come first because their times cannot support a model; then a
// speed-up above the ideal, the region's cost, the bandwidth, and last the ideal or the
// processors.
Explanation explainBestTeam(const BenchmarkResults& results, const SizeSummary& best,
                            const LimitContext& context) {
    const int p = best.bestThreads;
    const double speedUp = best.bestSpeedUp;
    const TestedIdeal tested =
        testedIdeal(results.staticBlocks(), context.unbound, p, context.nbProcessors);
    // Two ideals are kept apart: ceiling depends on how the benchmark splits its work and on the
    // binding, and judges whether the speed-up is too high or reached; ideal, for equal static
    // blocks, serves the fork/join and bandwidth models only.
    const double ceiling = tested.value;
    // The models of a region's cost and of bandwidth stand on the project's
    // loops, which split their work in equal static blocks.
    const TestedIdeal staticBlocks{idealSpeedUp(p, context.nbProcessors), true};
    const double ideal = staticBlocks.value;
    const std::string threads = std::to_string(p) + (p == 1 ? " thread" : " threads");
    const bool vector = results.name == "vector";

    const auto cell = results.runs.find({best.size, p});
    const auto serial = results.serialRuns.find(best.size);
    const std::optional<std::string> disturbed =
        disturbance(cell != results.runs.end() ? &cell->second : nullptr,
                    serial != results.serialRuns.end() ? &serial->second : nullptr, threads);
    if (disturbed) return {Limit::disturbed, *disturbed};
    if (auto stalled = stallOf(results, best.size, p, context.nbProcessors, context.unbound))
        return {Limit::stalled, *stalled};
    if (auto limited = threadLimitOf(results, best.size, p))
        return {Limit::threadLimited, *limited};

    const std::string ceilingWords = tested.words();
    if (speedUp > beyondTheIdeal * ceiling) {
        // The speed-up of the team's slowest run: a serial time of 100 ms over a slowest run of 20
        // ms gives 5. If even that lies above the ceiling, every run does. Without runs on record
        // the speed-up itself takes its place.
        const double slowestSpeedUp = cell != results.runs.end() && cell->second.slowest > 0
                                          ? best.serialTime / cell->second.slowest
                                          : speedUp;
        const CacheLevel* core = coreCache(context.caches);
        const double whole = static_cast<double>(bytesPerVectorElement) * best.size;
        const double perThread = whole / p;
        if (vector && core != nullptr && slowestSpeedUp > ceiling) {
            const double coreBytes = static_cast<double>(core->sizeKiB) * 1024;
            // Caches can explain the gain only if one thread's share about fits in a core's cache
            // while the whole does not. With 4 MB in all, 4 threads and a cache of 1280 KiB (1.31
            // MB), the share of 1 MB is held against nearCacheFactor times 1.31 MB, and the 4 MB
            // against 1.31 MB itself.
            if (perThread <= nearCacheFactor * coreBytes && whole > coreBytes) {
                return {Limit::caches,
                        "caches: " + megabytes(perThread) + " per thread against the " +
                            printed("%.0f KiB ", static_cast<double>(core->sizeKiB)) +
                            cacheName(*core) + " of a core, " + megabytes(whole) + " in all; " +
                            printed("%.2f", speedUp) + " and every run above " + ceilingWords};
            }
        }
        // Picks the reason why caches were ruled out, in an order where each branch can rely on
        // the ones before: core is known not to be null by the time the last one prints its size.
        std::string why;
        if (results.ownKernel) {
            why = "the report knows nothing of this kernel's data, so no cache explains it";
        } else if (!vector) {
            why = "pi keeps its work in registers, so no cache explains it";
        } else if (core == nullptr) {
            why = "no cache sizes are recorded to explain it";
        } else if (slowestSpeedUp <= ceiling) {
            why = "not every run is above it";
        } else {
            why = megabytes(perThread) + " per thread, " + megabytes(whole) +
                  " in all, against the " +
                  printed("%.0f KiB ", static_cast<double>(core->sizeKiB)) + cacheName(*core) +
                  " of a core, does not explain it";
        }
        return {Limit::disturbed, printed("disturbed: %.2f is above ", speedUp) + ceilingWords +
                                      "; " + why + ": run again"};
    }

    // The probe measures the regions and the memory traffic of the project's
    // own loops: a kernel of one's own may have other regions, or several.
    if (context.measured != nullptr && !results.ownKernel) {
        // The summary does not supply the parallel time used here, so the measurement is looked up
        // again; if it is not found, both fork/join checks are skipped.
        const Measurement* m = measurementOf(results, best.size, p);
        const std::optional<double> cost = forkJoinSeconds(results, *context.measured, p);
        // The parallel time holds at least one region: a region that costs
        // more was measured on a busy machine, and explains nothing.
        if (m != nullptr && cost && *cost > m->executionTime) {
            return {Limit::disturbed,
                    printed("disturbed: %s gives a region of %s %.1f µs, more than the whole "
                            "parallel time of %.1f µs: run omp-speedup-limits again",
                            limitsFileFormat.fileName, threads.c_str(), *cost * 1e6,
                            m->executionTime * 1e6)};
        }
        // With a region of 5 µs in a parallel time of 40 µs the share is 0.125, which is compared
        // with visibleForkJoinShare. This comes before bandwidth, so a team to which both apply is
        // put down to fork/join.
        if (m != nullptr && cost && m->executionTime > 0 &&
            *cost >= visibleForkJoinShare * m->executionTime) {
            return {Limit::forkJoin,
                    printed("fork/join: a region of %s costs %.1f µs, %.0f%% of the parallel "
                            "time (%s with it: %.2f)",
                            threads.c_str(), *cost * 1e6, 100 * *cost / m->executionTime,
                            staticBlocks.words().c_str(),
                            forkJoinModel(best.serialTime, ideal, *cost))};
        }
        // Filled in only when bandwidthBound returns a value, and read only in that case, so the
        // at() calls below find the size, the team and the single thread.
        int measuredSize = 0;
        const std::optional<double> bound =
            vector ? bandwidthBound(*context.measured, best.size, p, &measuredSize) : std::nullopt;
        // Both halves are needed: the bound must lie clearly below the ideal, or it limits
        // nothing, and the speed-up must come close to the bound, or something else holds the team
        // back earlier. A bound of 3 under an ideal of 8 would not explain a speed-up of 1.2.
        if (bound && *bound < bandwidthShortOfIdeal * ideal &&
            speedUp >= reachesBandwidthBound * *bound) {
            const auto& teams = context.measured->bandwidth.at(measuredSize);
            return {Limit::bandwidth,
                    printed("bandwidth: %s add vectors at %.1f GB/s, %.2f times one thread's "
                            "%.1f (at %d elements): %.2f against %s",
                            threads.c_str(), teams.at(p), *bound, teams.at(1), measuredSize,
                            speedUp, staticBlocks.words().c_str())};
        }
    }
    const std::string onProcessors =
        " of " + threads + " on " + plural(context.nbProcessors, "processor", "processors");
    // Speed-ups beyond the tolerated margin have already returned, so this takes those from the
    // ceiling up to beyondTheIdeal times it.
    if (speedUp >= ceiling) {
        return {Limit::none,
                printed("at the ideal: %.2f reaches ", speedUp) + ceilingWords + onProcessors};
    }
    return {Limit::processors,
            printed("processors: %.2f against ", speedUp) + ceilingWords + onProcessors};
}

LimitContext limitContextFor(const Machine& machine, const MeasuredLimits* measured) {
    LimitContext context;
    context.nbProcessors = machine.nbProcessors;
    context.unbound = !machine.bound();
    // Only the pointer is kept, so the measurements must outlive the context. Null is allowed and
    // leaves the fork/join and bandwidth checks out.
    context.measured = measured;
    context.caches = machine.sizedCaches();
    // The caches recorded with the machine take precedence; the probe's own list is used only when
    // there are none.
    if (context.caches.empty() && measured != nullptr) context.caches = measured->caches;
    return context;
}

// Gives one line for each measured vector size with a usable single-thread rate, then one for each
// pi benchmark that is not a kernel of its own and has a positive serial time.
std::vector<std::string> kernelBounds(const std::vector<BenchmarkResults>& benchmarks,
                                      const MeasuredLimits& measured) {
    std::vector<std::string> bounds;
    std::uint64_t largestCacheBytes = 0;
    for (const CacheLevel& cache : measured.caches)
        largestCacheBytes = std::max<std::uint64_t>(largestCacheBytes, cache.sizeKiB * 1024);
    for (const auto& [size, teams] : measured.bandwidth) {
        const double whole = static_cast<double>(bytesPerVectorElement) * size;
        const auto serial = teams.find(1);
        // Written as a negated comparison so that a NaN is turned away like a zero; the rate is
        // divided by below.
        if (serial == teams.end() || !(serial->second > 0)) continue;
        // Data that fits in the largest recorded cache is put down to the caches, anything larger
        // to memory. With no cache recorded the comparison would always say memory, so the words
        // stay neutral.
        const char* where = largestCacheBytes == 0 ? "the bandwidth it draws on"
                            : whole <= static_cast<double>(largestCacheBytes)
                                ? "the caches' bandwidth"
                                : "memory's bandwidth";
        // Bytes over GB/s come out in nanoseconds, and the 1e3 makes them microseconds: 24 MB at
        // 12 GB/s is 24e6 / 12 / 1e3 = 2000 µs.
        std::string line = printed("vector addition at %d elements (", size) + megabytes(whole) +
                           ", " + std::to_string(bytesPerVectorElement) +
                           " bytes a step): bound by " + where +
                           printed(": one thread %.1f GB/s, at least %.1f µs a run", serial->second,
                                   whole / serial->second / 1e3);
        for (const auto& [team, gigabytes] : teams) {
            if (team == 1 || !(gigabytes > 0)) continue;
            line += printed("; %d threads %.1f GB/s, at least %.1f µs, a speed-up of at most %.2f",
                            team, gigabytes, whole / gigabytes / 1e3, gigabytes / serial->second);
        }
        bounds.push_back(line);
    }
    for (const BenchmarkResults& results : benchmarks) {
        if (results.name != "pi" || results.ownKernel || results.serialRuns.empty()) continue;
        // The last entry is the largest size, where a fixed cost of starting the loop weighs least
        // on the time of one step.
        const auto& [size, serial] = *results.serialRuns.rbegin();
        if (!(serial.centralTime > 0) || size <= 0) continue;
        // A median of 0.01 s over 10,000,000 steps is 1 ns a step, printed with its inverse of
        // 1e+09 steps a second.
        const double stepSeconds = serial.centralTime / size;
        bounds.push_back(
            printed("pi: its sum adds each term to the one before, in order, so a step costs at "
                    "least one add's latency; the serial loop took %.2f ns a step at %d steps, ",
                    stepSeconds * 1e9, size) +
            printed("at most %.3g steps a second a thread, p times that for p threads",
                    1 / stepSeconds));
    }
    return bounds;
}
