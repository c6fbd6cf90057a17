// The intervals the report puts beside its figures, and its rules for runs of
// any count.
#include "report/analysis/figure_intervals.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "harness/result_formats.h"
#include "report/analysis/limit_model.h"
#include "report/text/summary_text.h"

namespace {

// Makes a spread whose interval ends are also its fastest and slowest runs, so three times
// describe it whole. The coverage is taken as given, not worked out from nbRuns, so a caller must
// pass a pair that belongs together if the test compares it. nbFar is there for the tests of
// disturbed runs; the others leave it at 0.
RunSpread spreadOf(double lower, double median, double upper, int nbRuns, double coverage,
                   int nbFar = 0) {
    RunSpread spread;
    spread.fastest = lower;
    spread.slowest = upper;
    spread.centralTime = median;
    spread.nbRuns = nbRuns;
    spread.fewestGranted = 2;
    spread.firstLine = 2;
    spread.nbFarFromCentre = nbFar;
    spread.intervalLower = lower;
    spread.intervalUpper = upper;
    spread.coverage = coverage;
    return spread;
}

// Two sizes with one team of 2 threads each, the common ground of the tests below. Both cells have
// a speed-up of 2 (1.0 / 0.5 and 2.0 / 1.0). There are four measurements over 5 + 9 + 5 + 5 = 24
// runs, and the serial runs at size 1000 are the one wide measurement: their slow end lies 20%
// from the median, while the other three stay within 2%. The summary tests quote these counts, so
// a change here changes their expected text.
BenchmarkResults twoCells() {
    BenchmarkResults results;
    results.measurements = {{2, 1000, 0.5, 2.0, 2}, {2, 2000, 1.0, 2.0, 3}};
    results.serialRuns[1000] = spreadOf(0.9, 1.0, 1.2, 5, 0.9375);
    results.runs[{1000, 2}] = spreadOf(0.49, 0.5, 0.51, 9, 0.9609375);
    results.serialRuns[2000] = spreadOf(1.98, 2.0, 2.02, 5, 0.9375);
    results.runs[{2000, 2}] = spreadOf(0.99, 1.0, 1.01, 5, 0.9375);
    return results;
}

// A speed-up is serial over parallel time, so its lowest value takes the fastest serial end and
// the slowest parallel end: 0.9 / 0.51 = 1.76, and 1.2 / 0.49 = 2.45 at the top.
TEST(CellIntervals, TheSpeedUpPairsEachSerialEndWithTheOtherParallelEnd) {
    const CellIntervals intervals = cellIntervals(twoCells(), 1000, 2);
    ASSERT_TRUE(intervals.speedUp);
    EXPECT_DOUBLE_EQ(intervals.speedUp->lower, 0.9 / 0.51);
    EXPECT_DOUBLE_EQ(intervals.speedUp->median, 2.0);
    EXPECT_DOUBLE_EQ(intervals.speedUp->upper, 1.2 / 0.49);
    // The chances that either interval misses add up: 1 - 0.9375 = 0.0625 for the serial side and
    // 0.0390625 for the parallel one leave 0.8984375. The combined interval thus promises less
    // than either of its parts.
    EXPECT_NEAR(intervals.speedUp->coverage, 1 - 0.0625 - 0.0390625, 1e-12);
    ASSERT_TRUE(intervals.parallelTime);
    EXPECT_DOUBLE_EQ(intervals.parallelTime->lower, 0.49);
}

// Files written with means over one serial run have no median to bound, and a
// cell without runs on record has no interval.
TEST(CellIntervals, NoneWhereTheRunsDoNotGiveOne) {
    // The spreads stay in place, the 20% wide serial one included, so the flag alone has to
    // silence both functions.
    BenchmarkResults means = twoCells();
    means.writtenWithMeans = true;
    EXPECT_FALSE(cellIntervals(means, 1000, 2).speedUp);
    EXPECT_TRUE(unsettledMeasurements(means).empty());
    // No runs are stored under 3 threads, which takes away the parallel time and the speed-up that
    // needs it. The serial time depends on the size alone and must still be given.
    EXPECT_FALSE(cellIntervals(twoCells(), 1000, 3).parallelTime);
    EXPECT_FALSE(cellIntervals(twoCells(), 1000, 3).speedUp);
    EXPECT_TRUE(cellIntervals(twoCells(), 1000, 3).serialTime);
}

// Width is judged by the end farther from the median, not by half the distance between the ends.
TEST(UnsettledMeasurements, AreThoseWiderThanTheBoundInSizeThenTeamOrder) {
    BenchmarkResults results = twoCells();
    // The upper end is 15.01% from the median and the lower one 10%. Half the whole width would be
    // 12.5%, under the bound of 15%, so this entry is listed just because the farther end counts.
    results.runs[{2000, 2}] = spreadOf(0.9, 1.0, 1.1501, 20, 0.9586);
    const auto wide = unsettledMeasurements(results);
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(wide[0].size, 1000);
    EXPECT_EQ(wide[0].nbThreads, runsFileSerialThreads);
    // The farther end again: (1.2 - 1.0) / 1.0 = 0.2, where half of 1.2 - 0.9 would give 0.15.
    EXPECT_NEAR(wide[0].relativeHalfWidth, 0.2, 1e-12);
    EXPECT_EQ(wide[1].size, 2000);
    EXPECT_EQ(wide[1].nbThreads, 2);
    EXPECT_EQ(wide[1].nbRuns, 20);
}

// Both sides of one size unsettled: the serial runs come before its teams.
TEST(UnsettledMeasurements, NameTheSerialRunsOfASizeBeforeItsTeams) {
    BenchmarkResults results = twoCells();
    // 0.4 and 0.6 are both 20% from 0.5, the same width as the serial runs of this size, so the
    // expected order cannot come from sorting by width.
    results.runs[{1000, 2}] = spreadOf(0.4, 0.5, 0.6, 20, 0.9586);
    const auto wide = unsettledMeasurements(results);
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(wide[0].size, 1000);
    EXPECT_EQ(wide[0].nbThreads, runsFileSerialThreads);
    EXPECT_EQ(wide[1].size, 1000);
    EXPECT_EQ(wide[1].nbThreads, 2);
}

struct DisturbedCase {
    int nbFar;
    int nbRuns;
    bool disturbed;
};

// Two far runs of five, as the rule was made; of more runs the same share.
TEST(DisturbedRuns, TakeTwoFarRunsAndTwoInFiveOfThem) {
    // Two fifths is itself enough: 2 of 5, 4 of 10 and 8 of 20 are disturbed, while 3 of 8 (37.5%)
    // and 7 of 20 (35%) fall just short.
    const DisturbedCase cases[] = {
        {1, 3, false}, {2, 3, true},  {1, 5, false},  {2, 5, true},   {2, 6, false},
        {3, 6, true},  {3, 8, false}, {4, 10, true}, {7, 20, false}, {8, 20, true},
    };
    for (const DisturbedCase& c : cases) {
        // The three times are all equal, so the cases differ in their counts and in nothing else.
        EXPECT_EQ(isDisturbed(spreadOf(1, 1, 1, c.nbRuns, 0.9, c.nbFar)), c.disturbed)
            << c.nbFar << " of " << c.nbRuns;
    }
}

// The summary gives the intervals, names the wide measurements and counts the
// runs the system interrupted, serial runs included.
TEST(SummaryOfIntervals, ShowsIntervalsUnsettledAndInterruptedRuns) {
    BenchmarkResults results = twoCells();
    results.name = "pi";
    results.title = "pi";
    // Two runs of a team and one of the serial runs make the 3 interrupted runs expected below, so
    // a count that left out either kind would show.
    results.runs[{1000, 2}].nbSwitched = 2;
    results.serialRuns[2000].nbSwitched = 1;
    Machine machine;
    machine.nbProcessors = 2;
    std::ostringstream out;
    writeSummary(out, {results}, machine, std::filesystem::path("out_runs.csv"), {});
    const std::string text = out.str();
    EXPECT_NE(text.find("spread: 5 to 9 runs per measurement from out_runs.csv"), std::string::npos)
        << text;
    // Times are held in seconds and printed in milliseconds. The speed-up's percentage is the
    // combined coverage of 0.8984, the serial one the plain 0.9375.
    EXPECT_NE(text.find("      1000  best S 2.00 in 1.76..2.45 (89.8%), serial ms 1000.000 in "
                        "900.000..1200.000 (93.8%)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("unsettled: 1 of the 4 measurements have an interval wider than +-15% of "
                        "their median (first at size 1000, the serial runs: +-20.0% over 5 runs)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("note: 3 of the 24 runs were interrupted for another thread or process"),
              std::string::npos)
        << text;
}

// The report judges a measurement unsettled against the precision its study
// asked, as out_environment.txt records it; a file without one (older runs, a
// sweep without --precision) keeps omp-speedup's +-15%.
TEST(SummaryOfIntervals, JudgesUnsettledAgainstTheRecordedPrecision) {
    struct Case {
        const char* name;
        // Three states: nothing leaves the machine without conditions, 0 records a study that
        // asked no precision, and a positive value is the bound to judge by. The first two must
        // both fall back to 15%.
        std::optional<double> recordedPrecision;  // nothing: no study on record
        // Null means that no unsettled line may appear at all.
        const char* line;
    };
    const Case cases[] = {
        {"no conditions", std::nullopt,
         "unsettled: 1 of the 4 measurements have an interval wider than +-15% of their median "
         "(first at size 1000, the serial runs: +-20.0% over 5 runs)"},
        {"a study without a precision", 0.0,
         "unsettled: 1 of the 4 measurements have an interval wider than +-15% of their median"},
        {"settled to +-15%", 0.15,
         "unsettled: 1 of the 4 measurements have an interval wider than +-15% of their median"},
        {"settled to +-5%", 0.05,
         "unsettled: 2 of the 4 measurements have an interval wider than +-5% of their median "
         "(first at size 1000, the serial runs: +-20.0% over 5 runs)"},
        {"settled to +-0.5%", 0.005,
         "unsettled: 4 of the 4 measurements have an interval wider than +-0.5% of their median"},
        {"settled to +-25%", 0.25, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BenchmarkResults results = twoCells();
        results.name = "pi";
        results.title = "pi";
        // Puts this measurement 8% from its median, so the four widths are 20%, 2%, 1% and 8%.
        // That gives each bound its own count: one beyond 15%, two beyond 5%, four beyond 0.5% and
        // none beyond 25%.
        results.runs[{2000, 2}] = spreadOf(0.92, 1.0, 1.08, 20, 0.9586);
        Machine machine;
        machine.nbProcessors = 2;
        if (c.recordedPrecision) {
            RunConditions conditions;
            conditions.study = StudyConditions{{"pi"}, "1000,2000", "2", 5};
            conditions.study->precision = *c.recordedPrecision;
            // A cap on the runs is recorded just for a study with a precision, 0 standing for
            // none.
            conditions.study->maxRuns = *c.recordedPrecision > 0 ? 20 : 0;
            machine.conditions = conditions;
        }
        std::ostringstream out;
        writeSummary(out, {results}, machine, std::filesystem::path("out_runs.csv"), {});
        const std::string text = out.str();
        if (c.line == nullptr) {
            EXPECT_EQ(text.find("unsettled:"), std::string::npos) << text;
        } else {
            EXPECT_NE(text.find(c.line), std::string::npos) << text;
        }
    }
}

// The advice fits the study: one without a precision is told of --precision;
// one that measured under it, however fine, stopped at its --max-runs, which
// is what to raise.
TEST(SummaryOfIntervals, AdvisesWhatTheStudyDidNotTry) {
    struct Case {
        const char* name;
        double recordedPrecision;
        int maxRuns;
        const char* advice;
    };
    const Case cases[] = {
        {"no precision", 0.0, 0,
         "their figures may move on another run: omp-speedup-sweep --precision measures until "
         "they settle\n"},
        {"--precision 1", 0.01, 20,
         "their figures may move on another run: they stopped at --max-runs 20; a larger "
         "--max-runs, or a quieter machine, lets them settle\n"},
        {"a precision without its cap on record", 0.05, 0,
         "their figures may move on another run: a larger --max-runs, or a quieter machine, lets "
         "them settle\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Left as it is, the fixture has its serial runs at size 1000 off by 20%, beyond the bound
        // in every case (15%, 1% and 5%), so there is advice to print each time.
        BenchmarkResults results = twoCells();
        results.name = "pi";
        results.title = "pi";
        Machine machine;
        machine.nbProcessors = 2;
        RunConditions conditions;
        conditions.study = StudyConditions{{"pi"}, "1000,2000", "2", 5};
        conditions.study->precision = c.recordedPrecision;
        // With 20 the advice names the cap; with 0 it has no number to name and must leave that
        // part out.
        conditions.study->maxRuns = c.maxRuns;
        machine.conditions = conditions;
        std::ostringstream out;
        writeSummary(out, {results}, machine, std::filesystem::path("out_runs.csv"), {});
        const std::string text = out.str();
        // Checked first, so that a failure tells a missing unsettled line from wrong advice.
        ASSERT_NE(text.find("unsettled:"), std::string::npos) << text;
        EXPECT_NE(text.find(c.advice), std::string::npos) << text;
        // Searches the whole summary, so the option may not be mentioned anywhere to someone who
        // has already used it.
        if (c.recordedPrecision > 0) {
            EXPECT_EQ(text.find("--precision"), std::string::npos) << text;
        }
    }
}

}  // namespace
