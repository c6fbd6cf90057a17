// The stop rule of the rank study under --precision, in a world of one rank:
// scripted run times decide when a measurement settles, and the revisit at
// the end gives the unsettled ones one more turn, every decision passing
// through the world as it passes from the root to every rank.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "mpi/rank_sweep.h"
#include "tests/fake_counter.h"
#include "tests/support/scripted_runs.h"

namespace {

// The root of a world of one, counting what it is asked to pass on.
struct WorldOfOne {
    bool isRoot() const { return true; }
    int nbRanks() const { return 1; }
    void barrier() const {}
    int fromRoot(int value) const {
        ++nbSent;
        return value;
    }
    double largestAtRoot(double value) const { return value; }
    double sumAtRoot(double value) const { return value; }
    int smallestAtRoot(int value) const { return value; }
    mutable int nbSent = 0;
};

// Timed runs take the ticks of their scripts; untimed steps take none, so the
// scripts are the runs' times exactly.
class ScriptedRankTimes {
public:
    void prepare(int newSize) {
        size = newSize;
        warmedUp = false;
        ++nbPrepared;
    }
    void runSerial() {
        if (!warmedUp) {
            warmedUp = true;
            return;
        }
        FakeCounter::now += scripts.next(size, 0);
    }
    int runBlock(int nbThreads) {
        if (inCell) FakeCounter::now += scripts.next(size, nbThreads);
        return nbThreads;
    }
    void combine() {}
    void afterRun() {}
    void beginCell() { inCell = true; }
    void check() {}
    void finishCell(const RankCell& cell) {
        cells.push_back(cell);
        inCell = false;
    }
    void release() { ++nbReleased; }

    RunScripts scripts;
    std::vector<RankCell> cells;
    int nbPrepared = 0;
    int nbReleased = 0;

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

class RankSettling : public ::testing::Test {
protected:
    void run() { runRankSweep(world, benchmark, timer, recorder, study); }

    bool counterReady = freshCounter();
    Study study{{1000}, {2}, 5, SettlingRule{0.05, 20, true}};
    WorldOfOne world;
    FakeStopwatch timer;
    ScriptedRankTimes benchmark;
    KeepingRecorder recorder;
};

// Five wide runs, then steady ones: with nine runs the interval drops the
// extreme run on each side and closes on the median. Nothing to revisit, and
// the root still tells the other ranks so.
TEST_F(RankSettling, AMeasurementTakesRunsUntilItsIntervalIsNarrow) {
    benchmark.scripts[{1000, 0}] = {100};
    benchmark.scripts[{1000, 2}] = {100, 50, 150, 100, 100, 100};
    run();
    ASSERT_EQ(recorder.filed.size(), 2u);
    EXPECT_EQ(recorder.filed[0].nbRuns, 5u);
    EXPECT_EQ(recorder.filed[1].nbRuns, 9u);
    EXPECT_TRUE(recorder.named.empty());
    ASSERT_EQ(benchmark.cells.size(), 1u);
    EXPECT_DOUBLE_EQ(benchmark.cells[0].medianTime, 0.1);
    EXPECT_EQ(benchmark.nbPrepared, 1);
    // One decision before each of the 9 runs and the one that ends them,
    // then the empty list of revisits.
    EXPECT_EQ(world.nbSent, 10 + 1);
}

// The cap holds in each turn; the revisit goes on from the runs on record,
// numbering its own after them, and what is still wide is named at the end.
TEST_F(RankSettling, AMeasurementThatNeverSettlesStopsAtTheCapTwiceAndIsNamed) {
    benchmark.scripts[{1000, 0}] = {100};
    benchmark.scripts[{1000, 2}] = seesaw(1000);
    run();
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
    EXPECT_EQ(benchmark.nbReleased, 2);
    ASSERT_EQ(benchmark.cells.size(), 2u);
    EXPECT_TRUE(benchmark.cells[1].runsTaken);
}

TEST_F(RankSettling, AStudyWithoutRevisitsNamesWhatDidNotSettleAfterItsOneTurn) {
    study.settling.revisit = false;
    benchmark.scripts[{1000, 0}] = {100};
    benchmark.scripts[{1000, 2}] = seesaw(1000);
    run();
    ASSERT_EQ(recorder.filed.size(), 2u);
    EXPECT_EQ(recorder.filed[1].nbRuns, 20u);
    ASSERT_EQ(recorder.named.size(), 1u);
    EXPECT_EQ(recorder.named[0].nbRuns, 20u);
    EXPECT_EQ(benchmark.cells.size(), 1u);
    EXPECT_EQ(benchmark.nbPrepared, 1);
}

TEST_F(RankSettling, WithoutAPrecisionEveryMeasurementTakesItsRunsExactly) {
    study.settling = SettlingRule{};
    benchmark.scripts[{1000, 0}] = seesaw(100);
    benchmark.scripts[{1000, 2}] = seesaw(100);
    run();
    for (const Filed& filed : recorder.filed) EXPECT_EQ(filed.nbRuns, 5u);
    EXPECT_TRUE(recorder.named.empty());
}

// A noisy spell over the first turn, quiet at the end: the revisit's steady
// runs pull the interval in, and the cell is filed again on all its runs.
TEST_F(RankSettling, AMeasurementThatSettlesOnTheRevisitIsNotNamed) {
    benchmark.scripts[{1000, 0}] = {100};
    benchmark.scripts[{1000, 2}] = then(seesaw(20), 100);
    run();
    ASSERT_EQ(recorder.filed.size(), 3u);
    EXPECT_GT(recorder.filed[2].nbRuns, 20u);
    EXPECT_LT(recorder.filed[2].nbRuns, 40u);
    EXPECT_TRUE(recorder.named.empty());
    ASSERT_EQ(benchmark.cells.size(), 2u);
    EXPECT_DOUBLE_EQ(benchmark.cells[1].medianTime, 0.1);
    EXPECT_FLOAT_EQ(benchmark.cells[1].speedUp, 1.0f);
}

// A serial measurement taken up again moves the speed-up of every cell of its
// size: each is filed again at once on its own parallel runs, and once more
// after its own revisit; the revisits go in study order, over two sizes. The
// first turn's serial median (150) is not the revisit's (100), so a row on the
// stale one shows, and a study killed before a cell's own revisit leaves no
// row on it.
TEST_F(RankSettling, ARevisitedSerialMeasurementFinishesEveryCellOfItsSizeAgain) {
    study.sizes = {1000, 2000};
    study.teamSizes = {2, 3, 4};
    benchmark.scripts[{1000, 0}] = then(seesaw(20, 250), 100);
    benchmark.scripts[{1000, 2}] = {100};
    benchmark.scripts[{1000, 3}] = then(seesaw(20), 50);
    benchmark.scripts[{1000, 4}] = {50};
    benchmark.scripts[{2000, 0}] = {200};
    benchmark.scripts[{2000, 2}] = then(seesaw(20), 100);
    benchmark.scripts[{2000, 3}] = {100};
    benchmark.scripts[{2000, 4}] = {100};
    run();
    ASSERT_EQ(benchmark.cells.size(), 6u + 3u + 1u + 1u);
    EXPECT_FLOAT_EQ(benchmark.cells[0].speedUp, 1.5f);  // the first turn's
    const float refinished[] = {1.0f, 1.0f, 2.0f};      // teams 2, 3, 4 on their first runs
    for (std::size_t t = 0; t < 3; ++t) {
        const RankCell& cell = benchmark.cells[6 + t];
        EXPECT_EQ(cell.nbThreads, study.teamSizes[t]);
        EXPECT_FALSE(cell.runsTaken);
        EXPECT_FLOAT_EQ(cell.speedUp, refinished[t]) << "team " << cell.nbThreads;
    }
    const RankCell& team3 = benchmark.cells[9];  // after its own revisit
    const RankCell& larger = benchmark.cells[10];
    EXPECT_EQ(team3.nbThreads, 3);
    EXPECT_TRUE(team3.runsTaken);
    EXPECT_FLOAT_EQ(team3.speedUp, 2.0f);
    EXPECT_EQ(larger.size, 2000);
    EXPECT_EQ(larger.nbThreads, 2);
    EXPECT_FLOAT_EQ(larger.speedUp, 2.0f);
    EXPECT_TRUE(recorder.named.empty());
    ASSERT_EQ(recorder.filed.size(), 8u + 3u);
    EXPECT_EQ(recorder.filed[8].nbThreads, 0);
    EXPECT_EQ(recorder.filed[8].nbFiled, 20u);
    EXPECT_EQ(benchmark.nbPrepared, 2 + 2);  // one preparation for both revisits of a size
    EXPECT_EQ(benchmark.nbReleased, 2 + 2);
}

}  // namespace
