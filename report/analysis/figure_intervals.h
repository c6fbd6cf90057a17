#pragma once

#include <optional>
#include <string>
#include <vector>

#include "harness/median_interval.h"
#include "harness/run_conditions.h"
#include "report/input/rank_tables.h"
#include "report/input/result_tables.h"

// How sure each figure of a benchmark is: the distribution-free interval of
// the medians behind one cell, from the runs in out_runs.csv. The summary, the
// charts and any other view of the results take intervals from here only.
struct CellIntervals {
    std::optional<MedianInterval> serialTime;    // seconds, the size's serial runs
    std::optional<MedianInterval> parallelTime;  // seconds, the cell's runs
    // The serial interval's ends over the parallel interval's other ends:
    // every quotient the two intervals allow lies inside.
    std::optional<MedianInterval> speedUp;
};

// Empty parts where the runs of a side are not on record (no runs file, an
// older file, means in place of medians).
CellIntervals cellIntervals(const BenchmarkResults& results, int size, int nbThreads);

// The same for a row of a rank study, from out_mpi_runs.csv: its runs and the
// serial runs of the same call.
CellIntervals rankCellIntervals(const RankResults& results, int size, int nbRanks, int nbThreads);

// One figure as every view shows it: the central value (the median of the
// runs), then, when the runs are known, the interval of that median they give.
struct ShownFigure {
    double central = 0;
    std::optional<double> low;
    std::optional<double> high;
};

// The figure in `unit` (1e3: seconds as milliseconds) with the interval,
// where there is one: a single run gives none.
ShownFigure shownWith(double central, const std::optional<MedianInterval>& interval, double unit);

// "[1.98, 2.40]" with `decimals` digits; "" without an interval or for a
// figure that has no meaning (NaN).
std::string intervalText(const ShownFigure& figure, int decimals);

// "2.31 [1.98, 2.40]", or "2.31" alone, as plain text.
std::string figureText(const ShownFigure& figure, int decimals);

// A measurement wider than its study's precision (half-width over median) is
// unsettled. Where the conditions record none (older files, a study run
// without --precision), the bound omp-speedup's study settles to.
inline constexpr double unsettledBeyond = 0.15;
double unsettledBoundOf(const std::optional<RunConditions>& conditions);

// The measurements whose median's interval is wider than the bound:
// the serial runs of a size (nbThreads runsFileSerialThreads) and the cells,
// by size then team.
struct WideMeasurement {
    int size;
    int nbThreads;
    double relativeHalfWidth;
    int nbRuns;
};
std::vector<WideMeasurement> unsettledMeasurements(const BenchmarkResults& results,
                                                   double bound = unsettledBeyond);
