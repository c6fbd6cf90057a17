/*
 * Checks the speed-up intervals of repeated calls against the figures those calls agree on.
 * intervalCoverage goes over the calls twice: first to collect each cell's speed-ups and take
 * their median, then to test each call's interval against that median, which cannot be known
 * before all calls are read. countCell adds one interval to the totals, and coverageText prints
 * the totals of all cells and of the 2-thread cells.
 */
#include "report/analysis/interval_coverage.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

#include "harness/measurement_bounds.h"
#include "harness/median.h"
#include "harness/text_format.h"
#include "report/analysis/figure_intervals.h"
#include "report/analysis/speedup_analysis.h"

namespace {

using CellKey = std::pair<int, int>;  // size, nbThreads

// The caller must have checked that cell.speedUp is set; cellIntervals fills it only when both
// times are there, so the two dereferenced here are set as well.
void countCell(CoverageCount& count, std::vector<double>& halfWidths, const CellIntervals& cell,
               double callsMedian, const CallResults& call, int nbThreads, int nbParallelRuns) {
    const MedianInterval& speedUp = *cell.speedUp;
    ++count.nbIntervals;
    // The promise starts at 1 and can only fall: one cell with a coverage of 0.9375 among others
    // of 0.95 lowers it to 0.9375 for the whole count.
    count.promised =
        std::min({count.promised, cell.serialTime->coverage, cell.parallelTime->coverage});
    if (speedUp.lower <= callsMedian && callsMedian <= speedUp.upper) ++count.nbCovering;
    halfWidths.push_back(speedUp.relativeHalfWidth());
    // A call that records no processors has no ideal to compare with and is left out of the two
    // counts below.
    if (call.nbProcessors > 0 &&
        speedUp.median > beyondTheIdeal * idealSpeedUp(nbThreads, call.nbProcessors)) {
        // The cap is tested first, so a cell that took every run allowed is never counted as
        // settled, however narrow its intervals. A cell that is neither capped nor within the
        // precision on both sides adds to neither count.
        if (call.maxRuns > 0 && nbParallelRuns >= call.maxRuns)
            ++count.nbCappedAboveIdeal;
        else if (cell.serialTime->relativeHalfWidth() <= call.settledWithin &&
                 cell.parallelTime->relativeHalfWidth() <= call.settledWithin)
            ++count.nbSettledAboveIdeal;
    }
}

std::string countLine(const char* what, const CoverageCount& count) {
    if (count.nbIntervals == 0) return std::string("  ") + what + ": no intervals\n";
    // The promise is kept at equality: 15 of 16 intervals give a share of 0.9375, which meets a
    // promise of 0.9375.
    return std::string("  ") + what + ": " + std::to_string(count.nbCovering) + " of " +
           std::to_string(count.nbIntervals) + " intervals hold the calls' median (" +
           fixed(100 * count.share(), 1) + "%, promised " + fixed(100 * count.promised, 2) +
           "%: " + (count.keepsPromise() ? "kept" : "NOT kept") + "), median half-width " +
           fixed(100 * count.medianRelativeHalfWidth, 1) + "%, " +
           std::to_string(count.nbSettledAboveIdeal) + " settled more than " +
           fixed(100 * (beyondTheIdeal - 1), 0) + "% above the ideal (" +
           std::to_string(count.nbCappedAboveIdeal) + " more took every run allowed)\n";
}

}  // namespace

BenchmarkCoverage intervalCoverage(const std::vector<CallResults>& calls) {
    BenchmarkCoverage coverage;
    coverage.nbCalls = static_cast<int>(calls.size());
    if (calls.empty()) return coverage;
    coverage.name = calls.front().results.name;

    // Each cell's figure in every call, the row's speed-up as the file gives it.
    std::map<CellKey, std::vector<double>> figures;
    for (const CallResults& call : calls) {
        // Sizes and teams of two benchmarks could share a key and mix their figures into one
        // median, so the names must agree.
        if (call.results.name != coverage.name)
            throw std::invalid_argument("calls of two benchmarks, " + coverage.name + " and " +
                                        call.results.name);
        for (const Measurement& row : call.results.measurements)
            figures[{row.size, row.nbThreads}].push_back(row.speedUp);
    }
    std::map<CellKey, double> callsMedian;
    for (auto& [cell, values] : figures) callsMedian[cell] = median(values);

    std::vector<double> allWidths;
    std::vector<double> twoThreadWidths;
    for (const CallResults& call : calls) {
        for (const Measurement& row : call.results.measurements) {
            const CellIntervals intervals = cellIntervals(call.results, row.size, row.nbThreads);
            // Such a cell has no interval to test, yet its figure has already gone into the calls'
            // median.
            if (!intervals.speedUp || intervals.speedUp->coverage <= 0) continue;
            const double middle = callsMedian[{row.size, row.nbThreads}];
            // at() finds its entry, because cellIntervals gives a speed-up only where this cell
            // has runs.
            const int nbRuns = call.results.runs.at({row.size, row.nbThreads}).nbRuns;
            countCell(coverage.allCells, allWidths, intervals, middle, call, row.nbThreads, nbRuns);
            // A 2-thread cell is counted in both sets, so their totals must not be added together.
            if (row.nbThreads == 2)
                countCell(coverage.twoThreadCells, twoThreadWidths, intervals, middle, call,
                          row.nbThreads, nbRuns);
        }
    }
    // With no intervals the median half-width stays 0 and countLine prints "no intervals".
    if (!allWidths.empty()) coverage.allCells.medianRelativeHalfWidth = median(allWidths);
    if (!twoThreadWidths.empty())
        coverage.twoThreadCells.medianRelativeHalfWidth = median(twoThreadWidths);
    return coverage;
}

std::string coverageText(const BenchmarkCoverage& coverage) {
    return coverage.name + ", " + std::to_string(coverage.nbCalls) + " calls\n" +
           countLine("all cells", coverage.allCells) +
           countLine("2-thread cells", coverage.twoThreadCells);
}
