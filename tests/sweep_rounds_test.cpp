// A study whose measurements of a size take their runs in rounds.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "benchmarks/sweep.h"
#include "tests/fake_counter.h"

namespace {

// Every call of a kind after the first alternates an untimed run and a timed
// one; an untimed run costs a billion ticks, so one inside an interval shows.
class RoundsBenchmark {
public:
    static constexpr std::int64_t untimedTicks = 1000000000;

    std::int64_t serialTicks = 300;
    std::map<int, std::int64_t> parallelTicks{{2, 200}, {3, 250}};

    void prepare(int size) {
        calls.push_back("prepare " + std::to_string(size));
        nbCalls.clear();
    }
    void resetRun() {}
    void beginCell(int nbThreads) { calls.push_back("beginCell " + std::to_string(nbThreads)); }
    void runSerial() {
        calls.push_back("serial");
        FakeCounter::now += costOf(0, serialTicks);
    }
    int runParallel(int nbThreads) {
        calls.push_back("parallel " + std::to_string(nbThreads));
        FakeCounter::now += costOf(nbThreads, parallelTicks[nbThreads]);
        return nbThreads;
    }
    void finishCell(const Cell& cell) {
        calls.push_back("finishCell " + std::to_string(cell.nbThreads));
        cells.push_back(cell);
    }
    void release() { calls.push_back("release"); }

    std::vector<std::string> calls;
    std::vector<Cell> cells;

private:
    std::int64_t costOf(int kind, std::int64_t timedTicks) {
        const int call = nbCalls[kind]++;
        return call > 0 && call % 2 == 0 ? timedTicks : untimedTicks;
    }
    std::map<int, int> nbCalls;
};

struct Recorder {
    std::map<int, CellRuns> runs;  // by team, 1 for the serial runs
    std::vector<int> order;
    void serialRuns(int, const CellRuns& taken, std::size_t) {
        runs[1] = taken;
        order.push_back(1);
    }
    void parallelRuns(int, int nbThreads, const CellRuns& taken, std::size_t) {
        runs[nbThreads] = taken;
        order.push_back(nbThreads);
    }
    void unsettled(int, int, const CellRuns&, const SettlingRule&) {}
    bool stopRequested() { return false; }
};

Study roundsStudy(int nbRuns) {
    Study study{{1000}, {2, 3}, nbRuns, {}};
    study.inRounds = true;
    return study;
}

TEST(SweepInRounds, EachRoundTimesEveryMeasurementOnceAfterAnUntimedRunOfItsKind) {
    FakeCounter::now = 0;
    FakeCounter::frequency = 1000;
    RoundsBenchmark benchmark;
    Recorder recorder;
    FakeStopwatch timer;
    ASSERT_TRUE(runSweep(benchmark, timer, recorder, roundsStudy(2)));
    std::vector<std::string> expected = {"prepare 1000", "serial",     "parallel 2",
                                         "beginCell 2",  "parallel 3", "beginCell 3"};
    for (int round = 0; round < 2; ++round)
        for (const char* run : {"serial", "parallel 2", "parallel 3"}) {
            expected.push_back(run);  // untimed
            expected.push_back(run);  // timed
        }
    for (const char* step : {"finishCell 2", "finishCell 3", "release"}) expected.push_back(step);
    EXPECT_EQ(benchmark.calls, expected);
    EXPECT_EQ(recorder.order, (std::vector<int>{1, 2, 3}));
    // Only timed runs inside the intervals: 0.3 s, 0.2 s and 0.25 s.
    for (const auto& [nbThreads, runs] : recorder.runs) {
        ASSERT_EQ(runs.size(), 2u) << nbThreads;
        for (const TimedRun& run : runs)
            EXPECT_DOUBLE_EQ(run.seconds, (nbThreads == 1   ? 0.3
                                           : nbThreads == 2 ? 0.2
                                                            : 0.25))
                << nbThreads;
    }
    ASSERT_EQ(benchmark.cells.size(), 2u);
    EXPECT_FLOAT_EQ(benchmark.cells[0].figures.speedUp, 1.5f);
    EXPECT_FLOAT_EQ(benchmark.cells[1].figures.speedUp, 1.2f);
}

// On two processors the ideal of 2 threads is 2 and of 3 threads 1.5: a cell
// beyond it by more than 5% takes runs up to the cap however narrow its runs,
// while the others stop at five; without a processor count nothing is judged.
TEST(SweepInRounds, ACellBeyondItsIdealIsNotSettledByItsOwnRuns) {
    struct Case {
        int nbProcessors;
        std::int64_t twoThreadTicks;  // serial 300
        std::size_t nbTwoThreadRuns;
    };
    for (const Case& c : {Case{2, 100, 8}, Case{2, 142, 8}, Case{2, 143, 5}, Case{0, 100, 5}}) {
        FakeCounter::now = 0;
        FakeCounter::frequency = 1000;
        RoundsBenchmark benchmark;
        benchmark.parallelTicks[2] = c.twoThreadTicks;
        Recorder recorder;
        FakeStopwatch timer;
        Study study = roundsStudy(5);
        study.settling = SettlingRule{0.15, 8, false};
        study.nbProcessors = c.nbProcessors;
        ASSERT_TRUE(runSweep(benchmark, timer, recorder, study));
        EXPECT_EQ(recorder.runs[2].size(), c.nbTwoThreadRuns) << c.twoThreadTicks;
        EXPECT_EQ(recorder.runs[1].size(), 5u);
        EXPECT_EQ(recorder.runs[3].size(), 5u);
    }
}

}  // namespace
