// The stop rule of a study under --precision: scripted run times decide when a
// measurement settles, and the revisit at the end gives the unsettled ones one
// more turn.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "benchmarks/sweep.h"
#include "tests/fake_counter.h"
#include "tests/support/scripted_runs.h"

namespace {

// Timed runs take the ticks of their scripts; untimed steps take none, so the
// scripts are the runs' times exactly.
class ScriptedTimes {
public:
    void prepare(int newSize) {
        size = newSize;
        warmedUp = false;
        ++nbPrepared;
    }
    void resetRun() {}
    void beginCell(int) { inCell = true; }
    void runSerial() {
        if (!warmedUp) {
            warmedUp = true;
            return;
        }
        FakeCounter::now += scripts.next(size, 0);
    }
    int runParallel(int nbThreads) {
        if (inCell) FakeCounter::now += scripts.next(size, nbThreads);
        return nbThreads;
    }
    void finishCell(const Cell& cell) {
        cells.push_back(cell);
        inCell = false;
    }
    void release() {}

    RunScripts scripts;
    std::vector<Cell> cells;
    int nbPrepared = 0;

private:
    int size = 0;
    bool warmedUp = false;
    bool inCell = false;
};

// Set before the stopwatch reads the frequency: a tick is a millisecond.
bool freshCounter() {
    FakeCounter::now = 0;
    FakeCounter::frequency = 1000;
    return true;
}

class Settling : public ::testing::Test {
protected:
    bool run() { return runSweep(benchmark, timer, recorder, study); }

    bool counterReady = freshCounter();
    Study study{{1000}, {2}, 5, SettlingRule{0.05, 20, true}};
    FakeStopwatch timer;
    ScriptedTimes benchmark;
    KeepingRecorder recorder;
};

// Five wide runs, then steady ones: with nine runs the interval drops the
// extreme run on each side and closes on the median.
TEST_F(Settling, AMeasurementTakesRunsUntilItsIntervalIsNarrow) {
    benchmark.scripts[{1000, 0}] = {100};
    benchmark.scripts[{1000, 2}] = {100, 50, 150, 100, 100, 100};
    EXPECT_TRUE(run());
    ASSERT_EQ(recorder.filed.size(), 2u);
    EXPECT_EQ(recorder.filed[0].nbRuns, 5u);  // steady from the first run
    EXPECT_EQ(recorder.filed[1].nbRuns, 9u);
    EXPECT_TRUE(recorder.named.empty());
    ASSERT_EQ(benchmark.cells.size(), 1u);
    EXPECT_DOUBLE_EQ(benchmark.cells[0].medianTime, 0.1);
    EXPECT_EQ(benchmark.nbPrepared, 1);  // nothing revisited
}

TEST_F(Settling, WithoutAPrecisionEveryMeasurementTakesItsRunsExactly) {
    study.settling = SettlingRule{};
    benchmark.scripts[{1000, 0}] = seesaw(100);
    benchmark.scripts[{1000, 2}] = seesaw(100);
    EXPECT_TRUE(run());
    for (const Filed& filed : recorder.filed) EXPECT_EQ(filed.nbRuns, 5u);
    EXPECT_TRUE(recorder.named.empty());
}

// Below five runs the interval covers too little to call anything settled,
// however narrow: one run alone is no interval.
TEST_F(Settling, FewerThanFiveRunsNeverSettle) {
    study.nbRuns = 1;
    benchmark.scripts[{1000, 0}] = {100};
    benchmark.scripts[{1000, 2}] = {100};
    EXPECT_TRUE(run());
    for (const Filed& filed : recorder.filed) EXPECT_EQ(filed.nbRuns, 5u);
}

// The cap holds in each turn; the revisit goes on from the runs on record,
// numbering its own after them, and what is still wide is named.
TEST_F(Settling, AMeasurementThatNeverSettlesStopsAtTheCapTwiceAndIsNamed) {
    benchmark.scripts[{1000, 0}] = {100};
    benchmark.scripts[{1000, 2}] = seesaw(1000);
    EXPECT_TRUE(run());
    ASSERT_EQ(recorder.filed.size(), 3u);
    EXPECT_EQ(recorder.filed[1].nbRuns, 20u);
    EXPECT_EQ(recorder.filed[1].nbFiled, 0u);
    EXPECT_EQ(recorder.filed[2].nbThreads, 2);
    EXPECT_EQ(recorder.filed[2].nbRuns, 40u);
    EXPECT_EQ(recorder.filed[2].nbFiled, 20u);
    ASSERT_EQ(recorder.named.size(), 1u);
    EXPECT_EQ(recorder.named[0].nbThreads, 2);
    EXPECT_EQ(recorder.named[0].nbRuns, 40u);
    EXPECT_EQ(benchmark.nbPrepared, 2);  // the size is prepared again for its revisit
}

TEST_F(Settling, AStudyWithoutRevisitsNamesNothingAndStopsAtTheCap) {
    study.settling.revisit = false;
    benchmark.scripts[{1000, 0}] = {100};
    benchmark.scripts[{1000, 2}] = seesaw(1000);
    EXPECT_TRUE(run());
    ASSERT_EQ(recorder.filed.size(), 2u);
    EXPECT_EQ(recorder.filed[1].nbRuns, 20u);
    EXPECT_TRUE(recorder.named.empty());
    EXPECT_EQ(benchmark.cells.size(), 1u);
}

// A noisy spell over the first turn, quiet at the end: the revisit's steady
// runs pull the interval in, and the cell is finished again on all its runs.
TEST_F(Settling, AMeasurementThatSettlesOnTheRevisitIsNotNamed) {
    benchmark.scripts[{1000, 0}] = {100};
    benchmark.scripts[{1000, 2}] = then(seesaw(20), 100);
    EXPECT_TRUE(run());
    ASSERT_EQ(recorder.filed.size(), 3u);
    EXPECT_GT(recorder.filed[2].nbRuns, 20u);
    EXPECT_LT(recorder.filed[2].nbRuns, 40u);
    EXPECT_TRUE(recorder.named.empty());
    ASSERT_EQ(benchmark.cells.size(), 2u);
    EXPECT_TRUE(benchmark.cells[1].runsTaken);
    EXPECT_DOUBLE_EQ(benchmark.cells[1].medianTime, 0.1);
    EXPECT_FLOAT_EQ(benchmark.cells[1].figures.speedUp, 1.0f);
}

// A serial measurement taken up again moves the speed-up of every cell of its
// size: each is finished again at once on its own parallel runs, which stay as
// they were, and once more after its own revisit. The first turn's serial
// median (150) is not the revisit's (100), so a row on the stale one shows.
TEST_F(Settling, ARevisitedSerialMeasurementFinishesEveryCellOfItsSizeAgain) {
    study.teamSizes = {2, 3, 4};
    benchmark.scripts[{1000, 0}] = then(seesaw(20, 250), 100);
    benchmark.scripts[{1000, 2}] = {100};
    benchmark.scripts[{1000, 3}] = then(seesaw(20), 50);
    benchmark.scripts[{1000, 4}] = {50};
    EXPECT_TRUE(run());
    ASSERT_EQ(benchmark.cells.size(), 3u + 3u + 1u);
    EXPECT_FLOAT_EQ(benchmark.cells[0].figures.speedUp, 1.5f);  // the first turn's
    const float refinished[] = {1.0f, 1.0f, 2.0f};              // teams 2, 3, 4 on their first runs
    for (std::size_t t = 0; t < 3; ++t) {
        const Cell& cell = benchmark.cells[3 + t];
        EXPECT_EQ(cell.nbThreads, study.teamSizes[t]);
        EXPECT_FALSE(cell.runsTaken);
        EXPECT_FLOAT_EQ(cell.figures.speedUp, refinished[t]) << "team " << cell.nbThreads;
    }
    const Cell& team3 = benchmark.cells[6];  // after its own revisit
    EXPECT_EQ(team3.nbThreads, 3);
    EXPECT_TRUE(team3.runsTaken);
    EXPECT_FLOAT_EQ(team3.figures.speedUp, 2.0f);
    EXPECT_TRUE(recorder.named.empty());
    EXPECT_EQ(benchmark.nbPrepared, 2);  // one preparation for both revisits of the size
}

// Stopped after the serial revisit, before a cell's own: the last row of every
// cell of the size already stands on the new serial median, as the runs do.
TEST_F(Settling, AStopAfterASerialRevisitLeavesNoRowOnTheOldSerialMedian) {
    study.teamSizes = {2, 3};
    benchmark.scripts[{1000, 0}] = then(seesaw(20, 250), 100);
    benchmark.scripts[{1000, 2}] = {100};
    benchmark.scripts[{1000, 3}] = seesaw(1000);
    recorder.stopOnceFiled = 3 + 1;  // the first turn, then the serial revisit
    EXPECT_FALSE(run());
    std::map<int, float> lastSpeedUps;
    for (const Cell& cell : benchmark.cells) lastSpeedUps[cell.nbThreads] = cell.figures.speedUp;
    ASSERT_EQ(lastSpeedUps.size(), 2u);
    EXPECT_FLOAT_EQ(lastSpeedUps[2], 1.0f);
    EXPECT_FLOAT_EQ(lastSpeedUps[3], 1.0f);
}

// Ctrl-C during the revisit: the study reports that it stopped.
TEST_F(Settling, AStopDuringTheRevisitEndsTheStudy) {
    benchmark.scripts[{1000, 0}] = {100};
    benchmark.scripts[{1000, 2}] = seesaw(1000);
    recorder.stopAfter = 1 + 5 + 1 + 20 + 3;  // into the revisit's runs
    EXPECT_FALSE(run());
    EXPECT_EQ(recorder.filed.size(), 2u);
    EXPECT_TRUE(recorder.named.empty());
}

}  // namespace
