// Which measurements the reading may quote: stalls, thread-limited commands,
// figures above the ideal they are held to.
#include "report/analysis/cell_faults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/result_formats.h"
#include "report/analysis/figure_intervals.h"
#include "report/analysis/limit_model.h"

namespace {

// Builds small studies in memory from a handful of run times and checks which measurements get set
// aside and what the report then says about the rest. Tables of Size pass through resultsOf, which
// fills one spread per cell with spreadOf; faultyMeasurements judges the cells, and its list goes
// on to faultLines, readingOf or bestQuotable. The last test skips that list and asks the limit
// model directly. Nothing is timed and the processor count is passed in as 2, so the verdicts do
// not depend on the machine running the tests. Times are in seconds, written as multiples of ms.
constexpr double ms = 1e-3;

// Filled by position in the tables: {8.0 * ms, 4, 5} is 8 ms with 4 of 5 counted runs switched
// out, and a fourth number is the processor share. Reordering the fields would silently change the
// cases.
struct Runs {
    double seconds;  // every run's, the median too
    int nbSwitched = 0;
    // Left at 0, there are no switch counts to lean on, so a stall has to show in the times alone.
    int nbSwitchesCounted = 0;
    double processorShare = -1;  // processor time over wall time; -1: not on record
};

// Fastest, slowest, centre and interval all collapse to one time, so the runs have no scatter of
// their own. A test that wants a disturbed cell sets nbFarFromCentre afterwards.
RunSpread spreadOf(const Runs& runs) {
    RunSpread spread;
    spread.fastest = runs.seconds;
    spread.slowest = runs.seconds;
    spread.centralTime = runs.seconds;
    spread.nbRuns = 5;
    spread.fewestGranted = 1;
    spread.intervalLower = runs.seconds;
    spread.intervalUpper = runs.seconds;
    spread.coverage = 0.94;
    spread.nbSwitched = runs.nbSwitched;
    spread.nbSwitchesCounted = runs.nbSwitchesCounted;
    // A negative share leaves the processor-time counts at their defaults, which differs from
    // recording a share of 0.
    if (runs.processorShare >= 0) {
        spread.nbProcessorTimed = 5;
        // All five runs share one figure, so each count is 5 or 0. The two thresholds are tested
        // separately because a low share such as 0.3 fits on one processor without keeping it
        // busy: such a command is waiting, not limited to one thread.
        spread.nbOneProcessor = runs.processorShare <= oneProcessorShare ? 5 : 0;
        spread.nbBusy = runs.processorShare >= busyShare ? 5 : 0;
    }
    return spread;
}

struct Size {
    int size;
    Runs serial;
    std::vector<std::pair<int, Runs>> teams;
};

// A non-empty command turns the results into those of a user's program, which changes the ideal
// its figures are held to: min(p, P) in place of p/ceil(p/P).
BenchmarkResults resultsOf(const std::vector<Size>& sizes, const char* command = "") {
    BenchmarkResults r;
    r.name = "loop";
    r.command = command;
    r.ownKernel = *command != '\0';
    for (const Size& s : sizes) {
        r.serialRuns[s.size] = spreadOf(s.serial);
        for (const auto& [nbThreads, runs] : s.teams) {
            // The speed-up is derived here from the two times, so a case cannot contradict itself:
            // 4 ms serial against 2.1 ms gives 1.90.
            r.measurements.push_back(
                Measurement{nbThreads, s.size, runs.seconds, s.serial.seconds / runs.seconds, 0});
            // The key is size first, then threads, the reverse of the order Measurement takes them
            // in.
            r.runs[{s.size, nbThreads}] = spreadOf(runs);
        }
    }
    return r;
}

struct Case {
    const char* name;
    BenchmarkResults results;
    bool unbound;
    // An empty list is an expectation too: the case fails if a fault of that kind turns up.
    std::vector<std::pair<int, int>> stalled;        // (size, nbThreads)
    std::vector<std::pair<int, int>> threadLimited;  // (size, nbThreads)
    std::vector<std::pair<int, int>> aboveIdeal;     // (size, nbThreads)
};

// Keeps the order in which the faults were reported, and the vectors are compared element by
// element, so cases with several cells must list them in that order.
std::vector<std::pair<int, int>> cellsWith(const std::vector<FaultyMeasurement>& faults,
                                           Fault kind) {
    std::vector<std::pair<int, int>> cells;
    for (const FaultyMeasurement& f : faults)
        if (f.fault == kind) cells.push_back({f.size, f.nbThreads});
    return cells;
}

TEST(CellFaults, NamesStallsThreadLimitsAndFiguresAboveTheirIdeal) {
    // Most cases come with a near twin that must be judged differently: 4 of 5 runs switched out
    // is a stall, 2 of 5 is not. For the ideals, 3 threads on 2 processors reach 4 / 2.1 = 1.90,
    // above 3/ceil(3/2) = 1.50 for our loop but below min(3, 2) = 2 for a command.
    const Case cases[] = {
        {"a team flat at a scheduler slice while the serial time grows ten times",
         resultsOf(
             {{100000, {0.08 * ms}, {{2, {7.98 * ms}}}}, {1000000, {0.8 * ms}, {{2, {8.0 * ms}}}}}),
         true,
         {{100000, 2}, {1000000, 2}},
         {},
         {}},
        {"a slow team at one size whose runs were switched out",
         resultsOf({{1000, {0.1 * ms}, {{2, {8.0 * ms, 4, 5}}}}}),
         false,
         {{1000, 2}},
         {},
         {}},
        {"as slow, but only two of five runs switched out, and no other size",
         resultsOf({{1000, {0.1 * ms}, {{2, {8.0 * ms, 2, 5}}}}}),
         false,
         {},
         {},
         {}},
        {"a team slower by its own work: it grows with the size, no switches",
         resultsOf(
             {{1000, {1 * ms}, {{2, {3 * ms, 0, 5}}}}, {10000, {10 * ms}, {{2, {30 * ms, 0, 5}}}}}),
         false,
         {},
         {},
         {}},
        {"a region's cost over a tiny loop: far below a millisecond",
         resultsOf({{100, {0.002 * ms}, {{2, {0.05 * ms, 5, 5}}}},
                    {1000, {0.02 * ms}, {{2, {0.05 * ms, 5, 5}}}}}),
         false,
         {},
         {},
         {}},
        {"a command whose team kept one processor busy",
         resultsOf({{1000000, {176 * ms, 0, 5, 0.99}, {{2, {175.9 * ms, 0, 5, 1.0}}}}}, "./primes"),
         false,
         {},
         {{1000000, 2}},
         {}},
        {"a command whose team used two processors",
         resultsOf({{1000000, {176 * ms, 0, 5, 0.99}, {{2, {96 * ms, 0, 5, 1.9}}}}}, "./primes"),
         false,
         {},
         {},
         {}},
        {"a command that waits on its input: not compute-bound",
         resultsOf({{1000000, {176 * ms, 0, 5, 0.3}, {{2, {175 * ms, 0, 5, 0.3}}}}}, "./primes"),
         false,
         {},
         {},
         {}},
        {"our loop bound: 3 threads on 2 processors held to 1.50",
         resultsOf({{1000000, {4 * ms}, {{2, {2.05 * ms}}, {3, {2.1 * ms}}}}}),
         false,
         {},
         {},
         {{1000000, 3}}},
        {"a command: 3 threads on 2 processors held to min(p, P)",
         resultsOf({{1000000, {4 * ms}, {{2, {2.05 * ms}}, {3, {2.1 * ms}}}}}, "./primes"),
         false,
         {},
         {},
         {}},
        {"a disturbed serial baseline: far above the team size",
         resultsOf({{1000000, {23.46 * ms}, {{2, {2 * ms}}}}}),
         false,
         {},
         {},
         {{1000000, 2}}},
    };
    for (const Case& c : cases) {
        const std::vector<FaultyMeasurement> faults =
            faultyMeasurements(c.results, 2, c.unbound, unsettledBeyond);
        EXPECT_EQ(cellsWith(faults, Fault::stalled), c.stalled) << c.name;
        EXPECT_EQ(cellsWith(faults, Fault::threadLimited), c.threadLimited) << c.name;
        EXPECT_EQ(cellsWith(faults, Fault::aboveIdeal), c.aboveIdeal) << c.name;
    }
}

// Each half reaches its verdict by different evidence and names a different cause. The first has
// no switch counts and rests on the other size: 7.98 / 0.08 = 99.75, printed as 99.8, while the
// serial time grows 0.8 / 0.08 = 10 times.
TEST(CellFaults, AStallNamesItsEvidenceAndItsLikelyCause) {
    const BenchmarkResults flat = resultsOf(
        {{100000, {0.08 * ms}, {{2, {7.98 * ms}}}}, {1000000, {0.8 * ms}, {{2, {8.0 * ms}}}}});
    EXPECT_EQ(*stallOf(flat, 100000, 2, 2, true),
              "stalled: 2 threads took 7.980 ms, 99.8 times the serial 0.080 ms (as long (8.000 "
              "ms) at size 1000000, where the serial time is 10.0 times longer): a thread waited "
              "for a processor; likely threads not bound, which the system may pile onto one "
              "processor (OMP_PROC_BIND=true binds them), or another program busy on the "
              "processors: run again");
    // With a single size there is nothing to compare against, so the evidence is the switch count.
    // Four threads on two processors make overload the likely cause, where the unbound flag did so
    // above.
    const BenchmarkResults switched = resultsOf({{1000, {0.1 * ms}, {{4, {8.0 * ms, 5, 5}}}}});
    EXPECT_EQ(*stallOf(switched, 1000, 4, 2, false),
              "stalled: 4 threads took 8.000 ms, 80.0 times the serial 0.100 ms (5 of its 5 runs "
              "switched out for another thread or process): a thread waited for a processor; "
              "likely more threads than processors, each waiting for its turn: run again");
}

TEST(CellFaults, TheLinesNameHowManyWhichAndWhyTheFirst) {
    // The second size has no fault (0.2 / 0.11 = 1.82, under the ideal of 2); it is there to make
    // the total 2.
    const BenchmarkResults r = resultsOf(
        {{1000, {0.1 * ms}, {{2, {8.0 * ms, 5, 5}}}}, {2000, {0.2 * ms}, {{2, {0.11 * ms}}}}});
    const std::vector<std::string> lines =
        faultLines(r, faultyMeasurements(r, 2, false, unsettledBeyond));
    ASSERT_EQ(lines.size(), 1u);
    // rfind from position 0 matches only at the start, so this pins the opening of the line and
    // leaves the evidence after it free.
    EXPECT_EQ(lines[0].rfind("stalled: 1 of the 2 measurements (size 1000 with 2 threads), not "
                             "quoted in the reading; at size 1000: 2 threads took 8.000 ms",
                             0),
              0u)
        << lines[0];
}

TEST(Reading, QuotesOnlyMeasurementsWithoutAFaultAtEverySize) {
    // The stalled team of the largest size is left out: the reading speaks of
    // the largest size whose figures stand.
    const BenchmarkResults r = resultsOf(
        {{100000, {1 * ms}, {{2, {0.52 * ms}}}}, {1000000, {0.8 * ms}, {{2, {8.0 * ms, 5, 5}}}}});
    const std::string reading = readingOf(r, 2, faultyMeasurements(r, 2, false, unsettledBeyond));
    // "Every size" covers only the sizes that still have a figure: 1000000 lost to its serial run
    // but is set aside. The figure quoted is 1 / 0.52 = 1.92.
    EXPECT_EQ(reading,
              "A team beat the serial run at every size; at size 100000 the speed-up is 1.92x "
              "with 2 threads. Set aside: 1 measurement (1 stalled).");
}

TEST(Reading, SaysSoWhenNoFigureIsLeft) {
    const BenchmarkResults r =
        resultsOf({{1000000, {176 * ms, 0, 5, 0.99}, {{2, {175.9 * ms, 0, 5, 1.0}}}}}, "./primes");
    EXPECT_EQ(readingOf(r, 2, faultyMeasurements(r, 2, false, unsettledBeyond)),
              "No figure can be quoted: every measurement is set aside (1 thread-limited): run "
              "again.");
}

TEST(Reading, ADisturbedSerialRunSetsAsideEveryTeamOfItsSize) {
    BenchmarkResults r = resultsOf({{1000, {1 * ms}, {{2, {0.6 * ms}}, {3, {0.7 * ms}}}},
                                    {2000, {2 * ms}, {{2, {1.1 * ms}}}}});
    // Only the serial spread is touched; both teams of size 1000 are steady themselves, yet fall
    // with the baseline their speed-ups are divided from. Size 2000 keeps its own baseline and
    // gives 2 / 1.1 = 1.82.
    r.serialRuns[1000].nbFarFromCentre = 2;
    const std::string reading = readingOf(r, 2, faultyMeasurements(r, 2, false, unsettledBeyond));
    EXPECT_NE(reading.find("at size 2000 the speed-up is 1.82x with 2 threads"), std::string::npos)
        << reading;
    EXPECT_NE(reading.find("Set aside: 2 measurements (2 disturbed)"), std::string::npos)
        << reading;
}

// The answer to "how much faster": the best figure that may be quoted, never
// a faster one that may not.
TEST(BestQuotable, IsTheFastestMeasurementWithoutAFault) {
    struct Case {
        const char* name;
        BenchmarkResults results;
        std::optional<std::pair<int, int>> best;  // (size, nbThreads)
    };
    // Takes the results by value, so the change stays within the one case.
    const auto disturbedSerial = [](BenchmarkResults r, int size) {
        r.serialRuns[size].nbFarFromCentre = 2;
        return r;
    };
    // In the first case 10 / 2 = 5 exceeds the ideal of 2, leaving 1 / 0.52 = 1.92. In the tie
    // both sizes give exactly 2.00, which meets the ideal without exceeding it, so neither is set
    // aside. A loss such as 1 / 1.6 = 0.63 is no fault either.
    const Case cases[] = {
        {"a faster figure above its ideal is passed over",
         resultsOf({{100000, {1 * ms}, {{2, {0.52 * ms}}}}, {1000000, {10 * ms}, {{2, {2 * ms}}}}}),
         std::pair{100000, 2}},
        {"a faster team of a size whose serial runs are disturbed is passed over",
         disturbedSerial(resultsOf({{1000, {1 * ms}, {{2, {0.6 * ms}}}},
                                    {2000, {2 * ms}, {{2, {1.1 * ms}}}}}),
                         1000),
         std::pair{2000, 2}},
        {"of equal figures, the larger size's",
         resultsOf({{1000, {1 * ms}, {{2, {0.5 * ms}}}}, {2000, {2 * ms}, {{2, {1 * ms}}}}}),
         std::pair{2000, 2}},
        {"a team that lost to the serial run is still the best there is",
         resultsOf({{1000, {1 * ms}, {{2, {1.6 * ms}}}}}), std::pair{1000, 2}},
        {"nothing may be quoted",
         resultsOf({{1000000, {176 * ms, 0, 5, 0.99}, {{2, {175.9 * ms, 0, 5, 1.0}}}}}, "./primes"),
         std::nullopt},
    };
    Machine machine;
    // Must agree with the 2 handed to faultyMeasurements below, or faults and summary would be
    // judged against different machines.
    machine.nbProcessors = 2;
    machine.binding = "true";
    for (const Case& c : cases) {
        const std::optional<SizeSummary> best = bestQuotable(
            c.results, machine, faultyMeasurements(c.results, 2, false, unsettledBeyond));
        // Has to be an ASSERT: past it, a value in best guarantees one in c.best, which is
        // dereferenced next.
        ASSERT_EQ(best.has_value(), c.best.has_value()) << c.name;
        if (best) {
            EXPECT_EQ(std::pair(best->size, best->bestThreads), *c.best) << c.name;
        }
    }
}

TEST(LimitModel, NamesTheIdealItHeldTheFigureTo) {
    // The team of 3 is the best one, 4 / 2.0 = 2.00 against 4 / 2.4 = 1.67, and lands exactly on
    // min(3, 2).
    const BenchmarkResults command =
        resultsOf({{1000000, {4 * ms}, {{2, {2.4 * ms}}, {3, {2.0 * ms}}}}}, "./primes");
    LimitContext context;
    context.nbProcessors = 2;
    const std::vector<SizeSummary> sizes = summariseSizes(command, 2);
    const Explanation atIdeal = explainBestTeam(command, sizes.front(), context);
    EXPECT_EQ(atIdeal.limit, Limit::none);
    EXPECT_EQ(atIdeal.words,
              "at the ideal: 2.00 reaches the ideal min(p, P) 2.00 of 3 threads on "
              "2 processors");

    // Only the 3-thread time changes: 4 / 2.2 = 1.82 falls short of 2.00, and the verdict moves
    // from none to the processors.
    const BenchmarkResults slower =
        resultsOf({{1000000, {4 * ms}, {{2, {2.4 * ms}}, {3, {2.2 * ms}}}}}, "./primes");
    const Explanation processors =
        explainBestTeam(slower, summariseSizes(slower, 2).front(), context);
    EXPECT_EQ(processors.words,
              "processors: 1.82 against the ideal min(p, P) 2.00 of 3 threads on 2 processors");

    BenchmarkResults declared = slower;
    // The same times, now held to the static-block ideal 3/ceil(3/2) = 1.50: 1.82 goes from below
    // its ideal to above it, so the explanation turns from a limit into a disturbance.
    declared.declaresStaticBlocks = true;
    EXPECT_EQ(explainBestTeam(declared, summariseSizes(declared, 2).front(), context).words,
              "disturbed: 1.82 is above the ideal p/ceil(p/P) 1.50; the report knows nothing of "
              "this kernel's data, so no cache explains it: run again");
}

}  // namespace
