// How often a study's speed-up intervals hold the median of several calls'
// figures, counted on calls made up here.
#include "report/analysis/interval_coverage.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

RunSpread spreadOf(double lower, double median, double upper, int nbRuns, double coverage) {
    RunSpread spread;
    spread.fastest = lower;
    spread.slowest = upper;
    spread.centralTime = median;
    spread.nbRuns = nbRuns;
    spread.intervalLower = lower;
    spread.intervalUpper = upper;
    spread.coverage = coverage;
    return spread;
}

// One call with a serial time of 1 s at both sizes, and a team's time whose
// runs spread +-spread around it: the speed-up is 1 / parallelTime.
struct CellOfCall {
    int nbThreads;
    double parallelTime;
    double spread;  // the parallel runs' interval, relative
};

CallResults callOf(const std::vector<CellOfCall>& cells, int nbRuns = 5, double coverage = 0.9375) {
    CallResults call;
    call.results.name = "pi";
    call.nbProcessors = 2;
    call.settledWithin = 0.15;
    for (const int size : {1000, 2000}) {
        call.results.serialRuns[size] = spreadOf(0.99, 1.0, 1.01, nbRuns, coverage);
        for (const CellOfCall& cell : cells) {
            const double time = cell.parallelTime;
            call.results.measurements.push_back({cell.nbThreads, size, time, 1.0 / time, 2});
            call.results.runs[{size, cell.nbThreads}] = spreadOf(
                time * (1 - cell.spread), time, time * (1 + cell.spread), nbRuns, coverage);
        }
    }
    return call;
}

// The calls' 2-thread speed-ups are 1.6, 1.8 and 2.0 (median 1.8): an
// interval of +-5% holds 1.8 only in the middle call, one of +-15% in all.
TEST(IntervalCoverage, CountsTheIntervalsThatHoldTheCallsMedian) {
    struct Case {
        double spread;
        int nbCovering;  // per size
    };
    for (const Case& c : {Case{0.05, 1}, Case{0.15, 3}}) {
        const std::vector<CallResults> calls = {callOf({{2, 1 / 1.6, c.spread}}),
                                                callOf({{2, 1 / 1.8, c.spread}}),
                                                callOf({{2, 1 / 2.0, c.spread}})};
        const BenchmarkCoverage coverage = intervalCoverage(calls);
        EXPECT_EQ(coverage.name, "pi");
        EXPECT_EQ(coverage.nbCalls, 3);
        EXPECT_EQ(coverage.twoThreadCells.nbIntervals, 6) << c.spread;
        EXPECT_EQ(coverage.twoThreadCells.nbCovering, 2 * c.nbCovering) << c.spread;
        EXPECT_EQ(coverage.allCells.nbCovering, 2 * c.nbCovering) << c.spread;
        EXPECT_DOUBLE_EQ(coverage.twoThreadCells.promised, 0.9375);
        EXPECT_EQ(coverage.twoThreadCells.keepsPromise(), c.nbCovering == 3) << c.spread;
    }
}

// Cells of other teams count among all cells only; the promise is the least
// any counted interval makes.
TEST(IntervalCoverage, TwoThreadCellsAreCountedApartAndThePromiseIsTheLeast) {
    std::vector<CallResults> calls = {callOf({{2, 0.5, 0.1}, {3, 0.8, 0.01}}, 9, 0.9609375),
                                      callOf({{2, 0.5, 0.1}, {3, 0.6, 0.01}}, 5, 0.9375),
                                      callOf({{2, 0.5, 0.1}, {3, 0.7, 0.01}}, 9, 0.9609375)};
    const BenchmarkCoverage coverage = intervalCoverage(calls);
    EXPECT_EQ(coverage.allCells.nbIntervals, 12);
    EXPECT_EQ(coverage.allCells.nbCovering, 6 + 2);  // the 3-thread cell of 0.7 only
    EXPECT_EQ(coverage.twoThreadCells.nbIntervals, 6);
    EXPECT_EQ(coverage.twoThreadCells.nbCovering, 6);
    EXPECT_DOUBLE_EQ(coverage.allCells.promised, 0.9375);
    EXPECT_DOUBLE_EQ(coverage.twoThreadCells.promised, 0.9375);
    EXPECT_NEAR(coverage.twoThreadCells.medianRelativeHalfWidth, (1.01 / 0.45 - 2) / 2, 1e-9);
}

// A cell above its ideal (2 on two processors) by more than 5% counts as
// settled beyond it when its runs are within the study's precision, and not
// when they are wider: those the study did not call settled.
TEST(IntervalCoverage, CountsSettledCellsMoreThanFivePercentAboveTheIdeal) {
    struct Case {
        double speedUp;
        double spread;
        int nbAbove;  // over two sizes of one call
    };
    for (const Case& c : {Case{2.09, 0.05, 0}, Case{2.2, 0.05, 2}, Case{2.2, 0.2, 0}}) {
        const BenchmarkCoverage coverage =
            intervalCoverage({callOf({{2, 1 / c.speedUp, c.spread}}), callOf({{2, 0.5, 0.05}})});
        EXPECT_EQ(coverage.twoThreadCells.nbSettledAboveIdeal, c.nbAbove) << c.speedUp;
        EXPECT_EQ(coverage.twoThreadCells.nbCappedAboveIdeal, 0) << c.speedUp;
    }
    // Runs up to the cap: the study held the cell back, and it is counted apart.
    CallResults capped = callOf({{2, 1 / 2.2, 0.05}});
    capped.maxRuns = 5;
    const BenchmarkCoverage coverage = intervalCoverage({capped, callOf({{2, 0.5, 0.05}})});
    EXPECT_EQ(coverage.twoThreadCells.nbSettledAboveIdeal, 0);
    EXPECT_EQ(coverage.twoThreadCells.nbCappedAboveIdeal, 2);
}

// Files written with means have no intervals to count; calls of two
// benchmarks are not one study's.
TEST(IntervalCoverage, NothingToCountWithoutIntervalsAndOneBenchmarkAtATime) {
    CallResults means = callOf({{2, 0.5, 0.1}});
    means.results.writtenWithMeans = true;
    const BenchmarkCoverage coverage = intervalCoverage({means, means});
    EXPECT_EQ(coverage.allCells.nbIntervals, 0);
    EXPECT_FALSE(coverage.allCells.keepsPromise());
    EXPECT_NE(coverageText(coverage).find("all cells: no intervals"), std::string::npos);

    CallResults vector = callOf({{2, 0.5, 0.1}});
    vector.results.name = "vector";
    EXPECT_THROW(intervalCoverage({callOf({{2, 0.5, 0.1}}), vector}), std::invalid_argument);
}

TEST(IntervalCoverage, TextGivesTheCountTheShareAndThePromise) {
    const BenchmarkCoverage coverage = intervalCoverage(
        {callOf({{2, 1 / 1.6, 0.05}}), callOf({{2, 1 / 1.8, 0.05}}), callOf({{2, 0.5, 0.05}})});
    EXPECT_EQ(coverageText(coverage),
              "pi, 3 calls\n"
              "  all cells: 2 of 6 intervals hold the calls' median (33.3%, promised 93.75%: NOT "
              "kept), median half-width 6.3%, 0 settled more than 5% above the ideal (0 more took "
              "every run allowed)\n"
              "  2-thread cells: 2 of 6 intervals hold the calls' median (33.3%, promised 93.75%: "
              "NOT kept), median half-width 6.3%, 0 settled more than 5% above the ideal (0 more "
              "took every run allowed)\n");
}

}  // namespace
