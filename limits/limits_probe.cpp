#include "limits/limits_probe.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "benchmarks/sweep.h"
#include "harness/aligned_floats.h"
#include "harness/interrupt_request.h"
#include "harness/median.h"
#include "harness/platform_info.h"
#include "harness/result_files.h"
#include "harness/result_formats.h"
#include "harness/stopwatch.h"
#include "limits/bandwidth.h"
#include "limits/fork_join.h"

namespace {

std::string cacheQuantity(const CacheLevel& cache) {
    return cacheQuantityPrefix + cacheLevelTag(cache);
}

std::string rowName(const char* quantity, int nbThreads) {
    return std::string(quantity) + " with " + std::to_string(nbThreads) +
           (nbThreads == 1 ? " thread" : " threads");
}

void writeCacheRows() {
    for (const CacheLevel& cache : processorCaches()) {
        const double kib = static_cast<double>(cache.sizeKiB);
        appendLimitsRow(limitsFileFormat.fileName, cacheQuantity(cache).c_str(), cache.nbSharing, 0,
                        kib, kib, kib, cacheSizeUnit, 0);
    }
}

// Enough regions to fill a sample, from a first timed batch.
int regionsPerSample(RegionKind kind, int nbThreads, Stopwatch& timer) {
    int granted = 0;
    const double perRegion = timeRegions(kind, nbThreads, 8, timer, granted);
    const double wanted = forkJoinSampleSeconds / std::max(perRegion, 1e-9);
    return static_cast<int>(std::clamp(std::ceil(wanted), 1.0, 100000.0));
}

// Each measurement stops after its row when Ctrl-C asks it to, and says so.
// Counts the rows as they start, for whoever is told of them.
struct RowCounter {
    const LimitsRowStart& rowStart;
    std::size_t nbRows;
    std::size_t nbDone = 0;
    void starting(const std::string& row) {
        if (rowStart) rowStart(row, nbDone, nbRows);
        ++nbDone;
    }
};

bool measureForkJoin(RegionKind kind, const char* quantity, const std::vector<int>& teams,
                     LimitsProbeOutcome& outcome, RowCounter& rows) {
    Stopwatch timer;
    for (const int nbThreads : teams) {
        rows.starting(rowName(quantity, nbThreads));
        // The first region of a team size makes the runtime's threads.
        int granted = 0;
        timeRegions(kind, nbThreads, 1, timer, granted);
        const int nbRegions = regionsPerSample(kind, nbThreads, timer);

        std::vector<double> regionSeconds;
        std::vector<double> bodySeconds;
        int fewestGranted = nbThreads;
        for (int sample = 0; sample < nbForkJoinSamples; ++sample) {
            regionSeconds.push_back(timeRegions(kind, nbThreads, nbRegions, timer, granted));
            fewestGranted = std::min(fewestGranted, granted);
            bodySeconds.push_back(timeSerialBodies(kind, nbRegions, timer));
        }
        // What a region costs beyond the one body each of its threads runs.
        const double body = median(bodySeconds);
        const Spread regions = spreadOf(regionSeconds);
        appendLimitsRow(limitsFileFormat.fileName, quantity, nbThreads, 0,
                        (regions.median - body) * 1e6, (regions.lowest - body) * 1e6,
                        (regions.highest - body) * 1e6, forkJoinUnit, fewestGranted);
        outcome.lastRow = rowName(quantity, nbThreads);
        if (interruptRequested()) return false;
    }
    return true;
}

bool measureBandwidth(int size, int nbRuns, const std::vector<int>& teams,
                      LimitsProbeOutcome& outcome, RowCounter& rows) {
    const auto length = static_cast<std::size_t>(size);
    const AlignedFloats a = allocateAlignedFloats(length);
    const AlignedFloats b = allocateAlignedFloats(length);
    const AlignedFloats c = allocateAlignedFloats(length);
    for (int i = 0; i < size; ++i) {
        a[i] = static_cast<float>(i % 1024) / 1024.0f;
        b[i] = static_cast<float>(i % 512) / 512.0f;
    }
    Stopwatch timer;
    // The largest team first and the serial loop last: a team timed right
    // after the serial runs finds its other threads asleep since the last
    // region, each to be woken and given a processor again, and its first
    // runs there ran at a fraction of its bandwidth on a busy machine. After
    // the fork/join regions, and after one another, the teams' threads are
    // awake; the serial loop has none to wait for.
    for (auto team = teams.rbegin(); team != teams.rend(); ++team) {
        const int nbThreads = *team;
        rows.starting(rowName(bandwidthQuantity, nbThreads) + " at size " + std::to_string(size));
        // Untimed first: pages, caches and the team are made ready.
        timeVectorAddition(a.get(), b.get(), c.get(), size, nbThreads, timer);
        std::vector<double> seconds;
        int fewestGranted = nbThreads;
        for (int run = 0; run < nbRuns; ++run) {
            const VectorRun timed =
                timeVectorAddition(a.get(), b.get(), c.get(), size, nbThreads, timer);
            seconds.push_back(timed.seconds);
            fewestGranted = std::min(fewestGranted, timed.grantedThreads);
        }
        const Spread figures = spreadOf(seconds);
        // The fastest run moved the most bytes a second.
        appendLimitsRow(limitsFileFormat.fileName, bandwidthQuantity, nbThreads, size,
                        gigabytesPerSecond(size, figures.median),
                        gigabytesPerSecond(size, figures.highest),
                        gigabytesPerSecond(size, figures.lowest), bandwidthUnit, fewestGranted);
        outcome.lastRow =
            rowName(bandwidthQuantity, nbThreads) + " at size " + std::to_string(size);
        if (interruptRequested()) return false;
    }
    return true;
}

}  // namespace

LimitsProbeOutcome runLimitsProbe(const std::vector<int>& teams, std::uint64_t memoryLimit,
                                  const LimitsRowStart& rowStart) {
    LimitsProbeOutcome outcome;
    RowCounter rows{rowStart, 4 * teams.size()};
    writeHeaderLine(limitsFileFormat.fileName, limitsFileFormat);
    writeCacheRows();
    const int beyond = sizeBeyondCaches(processorCaches(), memoryLimit, lastSize + 1);
    outcome.complete =
        !interruptRequested() &&
        measureForkJoin(RegionKind::loop, forkJoinLoopQuantity, teams, outcome, rows) &&
        measureForkJoin(RegionKind::reduction, forkJoinReductionQuantity, teams, outcome, rows) &&
        measureBandwidth(lastSize, nbBandwidthRuns, teams, outcome, rows) &&
        measureBandwidth(beyond, nbBeyondCacheRuns, teams, outcome, rows);
    return outcome;
}
