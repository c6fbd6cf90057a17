#include "report/analysis/figure_intervals.h"

#include "harness/result_formats.h"

namespace {

std::optional<MedianInterval> intervalOf(const RunSpread& spread, bool medians) {
    if (!medians) return std::nullopt;
    return MedianInterval{spread.intervalLower, spread.centralTime, spread.intervalUpper,
                          spread.coverage};
}

}  // namespace

CellIntervals cellIntervals(const BenchmarkResults& results, int size, int nbThreads) {
    const bool medians = !results.writtenWithMeans;
    CellIntervals intervals;
    const auto serial = results.serialRuns.find(size);
    if (serial != results.serialRuns.end()) intervals.serialTime = intervalOf(serial->second, medians);
    const auto cell = results.runs.find({size, nbThreads});
    if (cell != results.runs.end()) intervals.parallelTime = intervalOf(cell->second, medians);
    if (intervals.serialTime && intervals.parallelTime)
        intervals.speedUp = speedUpInterval(*intervals.serialTime, *intervals.parallelTime);
    return intervals;
}

std::vector<WideMeasurement> unsettledMeasurements(const BenchmarkResults& results) {
    std::vector<WideMeasurement> wide;
    if (results.writtenWithMeans) return wide;
    const auto judge = [&](int size, int nbThreads, const RunSpread& spread) {
        const MedianInterval interval{spread.intervalLower, spread.centralTime,
                                      spread.intervalUpper, spread.coverage};
        if (interval.relativeHalfWidth() > unsettledBeyond)
            wide.push_back({size, nbThreads, interval.relativeHalfWidth(), spread.nbRuns});
    };
    // The serial runs of a size sort before its teams, which start at 2.
    auto serial = results.serialRuns.begin();
    for (const auto& [cell, spread] : results.runs) {
        for (; serial != results.serialRuns.end() && serial->first <= cell.first; ++serial)
            judge(serial->first, runsFileSerialThreads, serial->second);
        judge(cell.first, cell.second, spread);
    }
    for (; serial != results.serialRuns.end(); ++serial)
        judge(serial->first, runsFileSerialThreads, serial->second);
    return wide;
}
