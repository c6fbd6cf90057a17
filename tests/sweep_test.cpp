#include "benchmarks/sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "harness/median.h"
#include "tests/fake_counter.h"

namespace {

// A benchmark whose "work" is moving the fake counter by known amounts: timed
// steps by a few ticks, untimed steps by far more, so any untimed step that
// slipped into a timed interval would show in the figures.
class ScriptedBenchmark {
public:
    static constexpr std::int64_t untimedTicks = 1000000000;

    // 2520 is divisible by every team size, so the tick counts stay whole.
    // The five runs of each side scatter around these medians, one of them far
    // off as a stalled run would be, so a mean or an unsorted middle would
    // miss them; the medians give speedUp = 0.75 * nbThreads.
    static std::int64_t serialTicks(int size) { return 3 * 2520 * (size / 100000); }
    static std::int64_t medianParallelTicks(int size, int nbThreads) {
        return 4 * 2520 * (size / 100000) / nbThreads;
    }
    static constexpr std::int64_t scatter[nbRepetitions] = {5000, -1, 3, -2, 0};

    void prepare(int newSize) {
        size = newSize;
        serialRun = 0;
        calls.push_back("prepare " + std::to_string(size));
        FakeCounter::now += untimedTicks;
    }
    void resetRun() { FakeCounter::now += untimedTicks; }
    void beginCell(int) {
        calls.push_back("beginCell");
        timedRun = 0;
        inCell = true;
        FakeCounter::now += untimedTicks;
    }
    void runSerial() {
        calls.push_back("serial");
        // The first call of each size is the warm-up.
        FakeCounter::now +=
            serialRun == 0 ? untimedTicks : serialTicks(size) + scatter[serialRun - 1];
        ++serialRun;
    }
    int runParallel(int nbThreads) {
        calls.push_back("parallel " + std::to_string(nbThreads));
        FakeCounter::now += inCell ? medianParallelTicks(size, nbThreads) + scatter[timedRun++]
                                   : untimedTicks;  // the warm-up
        return nbThreads;
    }
    void finishCell(const Cell& cell) {
        calls.push_back("finishCell");
        cells.push_back(cell);
        inCell = false;
        FakeCounter::now += untimedTicks;
    }
    void release() {
        calls.push_back("release");
        FakeCounter::now += untimedTicks;
    }

    int size = 0;
    int serialRun = 0;
    int timedRun = 0;
    bool inCell = false;
    std::vector<std::string> calls;
    std::vector<Cell> cells;
};

// Keeps what the sweep puts on record.
struct CollectingRecorder {
    struct Record {
        int size;
        int nbThreads;  // 1 for the serial run
        std::vector<TimedRun> runs;
        std::size_t nbFiled;
    };
    void serialRuns(int size, const CellRuns& runs, std::size_t nbFiled) {
        records.push_back({size, 1, {runs.begin(), runs.end()}, nbFiled});
    }
    void parallelRuns(int size, int nbThreads, const CellRuns& runs, std::size_t nbFiled) {
        records.push_back({size, nbThreads, {runs.begin(), runs.end()}, nbFiled});
    }
    void unsettled(int size, int nbThreads, const CellRuns& runs, const SettlingRule&) {
        unsettledRecords.push_back({size, nbThreads, {runs.begin(), runs.end()}, 0});
    }
    bool stopRequested() { return stopWhen && stopWhen(); }
    std::vector<Record> records;
    std::vector<Record> unsettledRecords;
    std::function<bool()> stopWhen;  // never stops when empty
};

class Sweep : public ::testing::Test {
protected:
    void SetUp() override {
        FakeCounter::now = 0;
        FakeCounter::frequency = 1000000;
        FakeStopwatch timer;
        runSweep(benchmark, timer, recorder);
    }
    ScriptedBenchmark benchmark;
    CollectingRecorder recorder;
};

TEST_F(Sweep, CellsAreOrderedBySizeThenTeamSize) {
    ASSERT_EQ(benchmark.cells.size(), 80u);
    std::size_t index = 0;
    for (int size = 100000; size <= 1000000; size += 100000)
        for (int nbThreads = 2; nbThreads <= 9; ++nbThreads, ++index) {
            EXPECT_EQ(benchmark.cells[index].size, size) << index;
            EXPECT_EQ(benchmark.cells[index].nbThreads, nbThreads) << index;
        }
}

TEST_F(Sweep, EachSizeRunsWarmUpsThenFiveTimedSerialAndFiveTimedParallelRuns) {
    std::vector<std::string> expected;
    for (int size = 100000; size <= 1000000; size += 100000) {
        expected.push_back("prepare " + std::to_string(size));
        for (int i = 0; i < 6; ++i) expected.push_back("serial");  // a warm-up, five timed
        for (int nbThreads = 2; nbThreads <= 9; ++nbThreads) {
            const std::string run = "parallel " + std::to_string(nbThreads);
            expected.push_back(run);  // warm-up
            expected.push_back("beginCell");
            for (int i = 0; i < 5; ++i) expected.push_back(run);
            expected.push_back("finishCell");
        }
        expected.push_back("release");
    }
    EXPECT_EQ(benchmark.calls, expected);
}

// Only the timed steps moved the counter by few ticks; any untimed work inside
// an interval would add a billion ticks and wreck these figures. Both sides
// are medians: the stalled run moves neither.
TEST_F(Sweep, FiguresAreMediansOfTheTimedIntervalsOnly) {
    for (const Cell& cell : benchmark.cells) {
        SCOPED_TRACE(std::to_string(cell.size) + " x " + std::to_string(cell.nbThreads));
        const double medianTime =
            ScriptedBenchmark::medianParallelTicks(cell.size, cell.nbThreads) / 1e6;
        EXPECT_DOUBLE_EQ(cell.medianTime, medianTime);
        EXPECT_EQ(cell.figures.executionTime, static_cast<float>(medianTime));
        EXPECT_FLOAT_EQ(cell.figures.speedUp, 0.75f * cell.nbThreads);
    }
}

// Each size puts its five serial runs on record, then the five runs of each
// team size, with the seconds each interval measured and the team it was
// granted.
TEST_F(Sweep, RecordsEveryTimedIntervalInSweepOrder) {
    ASSERT_EQ(recorder.records.size(), 10u * (1 + 8));
    std::size_t index = 0;
    for (int size = 100000; size <= 1000000; size += 100000) {
        const auto& serial = recorder.records[index++];
        EXPECT_EQ(serial.size, size);
        EXPECT_EQ(serial.nbThreads, 1);
        ASSERT_EQ(serial.runs.size(), 5u);
        for (int run = 0; run < 5; ++run) {
            EXPECT_DOUBLE_EQ(
                serial.runs[run].seconds,
                (ScriptedBenchmark::serialTicks(size) + ScriptedBenchmark::scatter[run]) / 1e6);
            EXPECT_EQ(serial.runs[run].grantedThreads, 1);
        }
        for (int nbThreads = 2; nbThreads <= 9; ++nbThreads) {
            const auto& cell = recorder.records[index++];
            SCOPED_TRACE(std::to_string(size) + " x " + std::to_string(nbThreads));
            EXPECT_EQ(cell.size, size);
            EXPECT_EQ(cell.nbThreads, nbThreads);
            ASSERT_EQ(cell.runs.size(), 5u);
            const double median = ScriptedBenchmark::medianParallelTicks(size, nbThreads);
            for (int run = 0; run < 5; ++run) {
                EXPECT_DOUBLE_EQ(cell.runs[run].seconds,
                                 (median + ScriptedBenchmark::scatter[run]) / 1e6);
                EXPECT_EQ(cell.runs[run].grantedThreads, nbThreads);
            }
        }
    }
}

// A study of its own on the scripted benchmark, from a counter at zero.
class SweepOfAStudy : public ::testing::Test {
protected:
    // Before the stopwatch, which takes the counter's frequency when it is made.
    static bool freshCounter() {
        FakeCounter::now = 0;
        FakeCounter::frequency = 1000000;
        return true;
    }
    bool counterReady = freshCounter();
    FakeStopwatch timer;
    ScriptedBenchmark benchmark;
    CollectingRecorder recorder;
};

// Another study: sizes and teams in the order given, not sorted, and its own
// number of runs on each side; an even count takes the mean of the middle two.
TEST_F(SweepOfAStudy, MeasuresItsSizesAndTeamsInTheOrderGivenWithItsRuns) {
    runSweep(benchmark, timer, recorder, Study{{300000, 100000}, {5, 2}, 4, {}});

    std::vector<std::string> expected;
    for (const int size : {300000, 100000}) {
        expected.push_back("prepare " + std::to_string(size));
        for (int i = 0; i < 5; ++i) expected.push_back("serial");  // a warm-up, four timed
        for (const int nbThreads : {5, 2}) {
            const std::string run = "parallel " + std::to_string(nbThreads);
            expected.push_back(run);
            expected.push_back("beginCell");
            for (int i = 0; i < 4; ++i) expected.push_back(run);
            expected.push_back("finishCell");
        }
        expected.push_back("release");
    }
    EXPECT_EQ(benchmark.calls, expected);

    ASSERT_EQ(recorder.records.size(), 2u * 3);
    const std::pair<int, int> order[] = {{300000, 1}, {300000, 5}, {300000, 2},
                                         {100000, 1}, {100000, 5}, {100000, 2}};
    for (std::size_t i = 0; i < recorder.records.size(); ++i) {
        EXPECT_EQ(recorder.records[i].size, order[i].first);
        EXPECT_EQ(recorder.records[i].nbThreads, order[i].second);
        EXPECT_EQ(recorder.records[i].runs.size(), 4u);
    }
    // Scatter 5000, -1, 3, -2 around the median ticks: the middle two are -1 and 3.
    ASSERT_EQ(benchmark.cells.size(), 4u);
    const Cell& first = benchmark.cells[0];
    EXPECT_EQ(first.size, 300000);
    EXPECT_EQ(first.nbThreads, 5);
    EXPECT_DOUBLE_EQ(first.medianTime,
                     (ScriptedBenchmark::medianParallelTicks(300000, 5) + 1.0) / 1e6);
}

// Ctrl-C between two runs: the measurement under way is dropped whole, before
// its figures are stored or its runs recorded, and nothing further is begun.
TEST_F(SweepOfAStudy, AStopBetweenRunsDropsTheMeasurementItWasIn) {
    // After the warm-up and two timed runs of the team of 3 at the first size.
    recorder.stopWhen = [this] {
        return std::count(benchmark.calls.begin(), benchmark.calls.end(), "parallel 3") == 3;
    };
    EXPECT_FALSE(runSweep(benchmark, timer, recorder, Study{{100000, 200000}, {2, 3}, 4, {}}));

    ASSERT_EQ(recorder.records.size(), 2u);  // the serial runs and the team of 2
    EXPECT_EQ(recorder.records[1].nbThreads, 2);
    ASSERT_EQ(benchmark.cells.size(), 1u);
    EXPECT_EQ(benchmark.cells[0].nbThreads, 2);
    EXPECT_EQ(std::count(benchmark.calls.begin(), benchmark.calls.end(), "prepare 200000"), 0);
    EXPECT_EQ(benchmark.calls.back(), "parallel 3");
}

TEST_F(SweepOfAStudy, AStopBeforeTheFirstSizeMeasuresNothing) {
    recorder.stopWhen = [] { return true; };
    EXPECT_FALSE(runSweep(benchmark, timer, recorder, Study{{1000}, {2}, 1, {}}));
    EXPECT_TRUE(benchmark.calls.empty());
    EXPECT_TRUE(recorder.records.empty());
}

TEST_F(SweepOfAStudy, ACompleteStudyReportsItsEnd) {
    EXPECT_TRUE(runSweep(benchmark, timer, recorder, Study{{100000}, {2}, 1, {}}));
}

struct FiguresCase {
    double serialTime;
    double parallelTime;
    int nbThreads;
    float speedUp;
    float efficacity;
    float realEfficacity;
};

TEST(DeriveFigures, SpeedUpAndBothEfficacities) {
    const FiguresCase cases[] = {
        {0.003, 0.002, 2, 1.5f, 0.75f, 0.375f},
        {0.008, 0.001, 4, 8.0f, 2.0f, 2.0f},              // 4 threads: the two efficacities agree
        {0.001, 0.004, 3, 0.25f, 0.25f / 3.0f, 0.0625f},  // slower in parallel: kept as it is
        {1.0, 3.0, 9, static_cast<float>(1.0 / 3.0), static_cast<float>(1.0 / 3.0) / 9.0f,
         static_cast<float>(1.0 / 3.0) / 4.0f},
    };
    for (const FiguresCase& c : cases) {
        const CellFigures figures = deriveFigures(c.serialTime, c.parallelTime, c.nbThreads);
        SCOPED_TRACE(c.serialTime / c.parallelTime);
        EXPECT_EQ(figures.executionTime, static_cast<float>(c.parallelTime));
        EXPECT_EQ(figures.speedUp, c.speedUp);
        EXPECT_EQ(figures.efficacity, c.efficacity);
        EXPECT_EQ(figures.realEfficacity, c.realEfficacity);
    }
}

// An even count, as a sweep with another number of runs gives, takes the mean
// of the middle two; the order of the runs does not matter.
TEST(Median, IsTheMiddleOfTheSortedRuns) {
    struct Case {
        std::vector<double> values;
        double expected;
    };
    const Case cases[] = {
        {{7.0}, 7.0},
        {{3.0, 1.0, 2.0}, 2.0},
        {{5.0, 9.0, 1.0, 1.0, 400.0}, 5.0},
        {{4.0, 1.0, 3.0, 2.0}, 2.5},
        {{2.0, 2.0, 9.0, 0.5}, 2.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(median(c.values), c.expected);
}

}  // namespace
