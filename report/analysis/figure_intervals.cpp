/*
 * Turns the recorded runs behind a figure into intervals, and figures with intervals into text.
 * cellIntervals and rankCellIntervals look up the serial and the parallel runs and form the
 * speed-up's interval from the two; shownWith scales a figure to its unit, and intervalText and
 * figureText print it. Separately, unsettledMeasurements compares the relative half-width of each
 * recorded spread with a bound, which unsettledBoundOf takes from the study or from the default.
 */
#include "report/analysis/figure_intervals.h"

#include <cmath>

#include "harness/result_formats.h"
#include "harness/text_format.h"

namespace {

// Results written with means give no interval, as the ends stored with the runs belong to a
// median.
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
    // One side alone is not enough for a speed-up, but its own interval is still returned.
    if (intervals.serialTime && intervals.parallelTime)
        intervals.speedUp = speedUpInterval(*intervals.serialTime, *intervals.parallelTime);
    return intervals;
}

CellIntervals rankCellIntervals(const RankResults& results, int size, int nbRanks, int nbThreads) {
    CellIntervals intervals;
    const std::tuple<int, int, int> key{size, nbRanks, nbThreads};
    const auto serial = results.serialRuns.find(key);
    // The serial runs are keyed by ranks and threads too, unlike those of cellIntervals, which are
    // found by size alone.
    if (serial != results.serialRuns.end()) intervals.serialTime = intervalOf(serial->second, true);
    const auto cell = results.runs.find(key);
    if (cell != results.runs.end()) intervals.parallelTime = intervalOf(cell->second, true);
    if (intervals.serialTime && intervals.parallelTime)
        intervals.speedUp = speedUpInterval(*intervals.serialTime, *intervals.parallelTime);
    return intervals;
}

ShownFigure shownWith(double central, const std::optional<MedianInterval>& interval, double unit) {
    ShownFigure figure{central * unit, std::nullopt, std::nullopt};
    // A coverage of zero means the ends promise nothing, so the figure is shown alone. With a unit
    // of 1e3, a median of 0.002 s between 0.0019 and 0.0022 becomes 2 between 1.9 and 2.2.
    if (interval && interval->coverage > 0) {
        figure.low = interval->lower * unit;
        figure.high = interval->upper * unit;
    }
    return figure;
}

std::string intervalText(const ShownFigure& figure, int decimals) {
    if (!figure.low || !figure.high || std::isnan(figure.central)) return "";
    return "[" + fixed(*figure.low, decimals) + ", " + fixed(*figure.high, decimals) + "]";
}

std::string figureText(const ShownFigure& figure, int decimals) {
    const std::string interval = intervalText(figure, decimals);
    return fixed(figure.central, decimals) + (interval.empty() ? "" : " " + interval);
}

double unsettledBoundOf(const std::optional<RunConditions>& conditions) {
    // A recorded precision of zero counts as none and falls through to the default.
    if (conditions && conditions->study && conditions->study->precision > 0)
        return conditions->study->precision;
    return unsettledBeyond;
}

std::vector<WideMeasurement> unsettledMeasurements(const BenchmarkResults& results, double bound) {
    std::vector<WideMeasurement> wide;
    if (results.writtenWithMeans) return wide;
    const auto judge = [&](int size, int nbThreads, const RunSpread& spread) {
        const MedianInterval interval{spread.intervalLower, spread.centralTime,
                                      spread.intervalUpper, spread.coverage};
        // The comparison is strict: a half-width of exactly the bound is still settled.
        if (interval.relativeHalfWidth() > bound)
            wide.push_back({size, nbThreads, interval.relativeHalfWidth(), spread.nbRuns});
    };
    // The serial runs of a size sort before its teams, which start at 2.
    auto serial = results.serialRuns.begin();
    // Walks the two maps side by side, both ordered by size. Before a cell is judged, serial runs
    // of its size and of smaller sizes not yet judged go first, so the result needs no sort.
    for (const auto& [cell, spread] : results.runs) {
        for (; serial != results.serialRuns.end() && serial->first <= cell.first; ++serial)
            judge(serial->first, runsFileSerialThreads, serial->second);
        judge(cell.first, cell.second, spread);
    }
    // Sizes above the last cell's, or all sizes when there are no cells, have serial runs that the
    // loop above never reached.
    for (; serial != results.serialRuns.end(); ++serial)
        judge(serial->first, runsFileSerialThreads, serial->second);
    return wide;
}
