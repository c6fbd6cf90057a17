// The stop rule of a study under --precision, run by the one settling loop in
// both of its worlds (one process, and the root of a rank study of one rank):
// scripted run times decide when a measurement settles, and the revisit at the
// end gives the unsettled ones one more turn.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "benchmarks/sweep.h"
#include "mpi/rank_sweep.h"
#include "tests/fake_counter.h"
#include "tests/support/scripted_runs.h"

namespace {

// Set before the stopwatch reads the frequency: a tick is a millisecond.
bool freshCounter() {
    FakeCounter::now = 0;
    FakeCounter::frequency = 1000;
    return true;
}

// The two worlds the loop runs in, each running the same scripted benchmark.
struct OneProcess {
    static bool run(ScriptedTimes& benchmark, FakeStopwatch& timer, KeepingRecorder& recorder,
                    const Study& study) {
        return runSweep(benchmark, timer, recorder, study);
    }
};
struct OneRank {
    static bool run(ScriptedTimes& benchmark, FakeStopwatch& timer, KeepingRecorder& recorder,
                    const Study& study) {
        const RootOfOne world;
        runRankSweep(world, benchmark, timer, recorder, study);
        return true;
    }
};

template <typename World>
class Settling : public ::testing::Test {
protected:
    bool run() { return World::run(benchmark, timer, recorder, study); }

    bool counterReady = freshCounter();
    Study study{{1000}, {2}, 5, SettlingRule{0.05, 20, true}};
    FakeStopwatch timer;
    ScriptedTimes benchmark;
    KeepingRecorder recorder;
};

using Worlds = ::testing::Types<OneProcess, OneRank>;
// The tests' names say which world they ran in.
struct WorldName {
    template <typename World>
    static std::string GetName(int) {
        return std::is_same_v<World, OneProcess> ? "OneProcess" : "OneRank";
    }
};
TYPED_TEST_SUITE(Settling, Worlds, WorldName);

// Five wide runs, then steady ones: with nine runs the interval drops the
// extreme run on each side and closes on the median.
TYPED_TEST(Settling, AMeasurementTakesRunsUntilItsIntervalIsNarrow) {
    this->benchmark.scripts[{1000, 0}] = {100};
    this->benchmark.scripts[{1000, 2}] = {100, 50, 150, 100, 100, 100};
    EXPECT_TRUE(this->run());
    const std::vector<Filed>& filed = this->recorder.filed;
    ASSERT_EQ(filed.size(), 2u);
    EXPECT_EQ(filed[0].nbRuns, 5u);  // steady from the first run
    EXPECT_EQ(filed[1].nbRuns, 9u);
    EXPECT_TRUE(this->recorder.named.empty());
    ASSERT_EQ(this->benchmark.cells.size(), 1u);
    EXPECT_DOUBLE_EQ(this->benchmark.cells[0].medianTime, 0.1);
    EXPECT_EQ(this->benchmark.nbPrepared, 1);  // nothing revisited
    EXPECT_EQ(this->benchmark.nbReleased, 1);
}

TYPED_TEST(Settling, WithoutAPrecisionEveryMeasurementTakesItsRunsExactly) {
    this->study.settling = SettlingRule{};
    this->benchmark.scripts[{1000, 0}] = seesaw(100);
    this->benchmark.scripts[{1000, 2}] = seesaw(100);
    EXPECT_TRUE(this->run());
    ASSERT_EQ(this->recorder.filed.size(), 2u);
    for (const Filed& filed : this->recorder.filed) EXPECT_EQ(filed.nbRuns, 5u);
    EXPECT_TRUE(this->recorder.named.empty());
}

// Below five runs the interval covers too little to call anything settled,
// however narrow: one run alone is no interval.
TYPED_TEST(Settling, FewerThanFiveRunsNeverSettle) {
    this->study.nbRuns = 1;
    this->benchmark.scripts[{1000, 0}] = {100};
    this->benchmark.scripts[{1000, 2}] = {100};
    EXPECT_TRUE(this->run());
    ASSERT_EQ(this->recorder.filed.size(), 2u);
    for (const Filed& filed : this->recorder.filed) EXPECT_EQ(filed.nbRuns, 5u);
}

// The cap holds in each turn; the revisit goes on from the runs on record,
// numbering its own after them, and what is still wide is named.
TYPED_TEST(Settling, AMeasurementThatNeverSettlesStopsAtTheCapTwiceAndIsNamed) {
    this->benchmark.scripts[{1000, 0}] = {100};
    this->benchmark.scripts[{1000, 2}] = seesaw(1000);
    EXPECT_TRUE(this->run());
    const std::vector<Filed>& filed = this->recorder.filed;
    ASSERT_EQ(filed.size(), 3u);
    EXPECT_EQ(filed[1].nbRuns, 20u);
    EXPECT_EQ(filed[1].nbFiled, 0u);
    EXPECT_EQ(filed[2].nbThreads, 2);
    EXPECT_EQ(filed[2].nbRuns, 40u);
    EXPECT_EQ(filed[2].nbFiled, 20u);
    ASSERT_EQ(this->recorder.named.size(), 1u);
    EXPECT_EQ(this->recorder.named[0].nbThreads, 2);
    EXPECT_EQ(this->recorder.named[0].nbRuns, 40u);
    EXPECT_EQ(this->benchmark.nbPrepared, 2);  // the size is prepared again for its revisit
    EXPECT_EQ(this->benchmark.nbReleased, 2);
    ASSERT_EQ(this->benchmark.cells.size(), 2u);
    EXPECT_TRUE(this->benchmark.cells[1].runsTaken);
}

// Without revisits the study ends with its last measurement, and the report
// judges what settled.
TYPED_TEST(Settling, AStudyWithoutRevisitsNamesNothingAndStopsAtTheCap) {
    this->study.settling.revisit = false;
    this->benchmark.scripts[{1000, 0}] = {100};
    this->benchmark.scripts[{1000, 2}] = seesaw(1000);
    EXPECT_TRUE(this->run());
    ASSERT_EQ(this->recorder.filed.size(), 2u);
    EXPECT_EQ(this->recorder.filed[1].nbRuns, 20u);
    EXPECT_TRUE(this->recorder.named.empty());
    EXPECT_EQ(this->benchmark.cells.size(), 1u);
    EXPECT_EQ(this->benchmark.nbPrepared, 1);
}

// A noisy spell over the first turn, quiet at the end: the revisit's steady
// runs pull the interval in, and the cell is finished again on all its runs.
TYPED_TEST(Settling, AMeasurementThatSettlesOnTheRevisitIsNotNamed) {
    this->benchmark.scripts[{1000, 0}] = {100};
    this->benchmark.scripts[{1000, 2}] = then(seesaw(20), 100);
    EXPECT_TRUE(this->run());
    const std::vector<Filed>& filed = this->recorder.filed;
    ASSERT_EQ(filed.size(), 3u);
    EXPECT_GT(filed[2].nbRuns, 20u);
    EXPECT_LT(filed[2].nbRuns, 40u);
    EXPECT_TRUE(this->recorder.named.empty());
    const std::vector<ScriptedCell>& cells = this->benchmark.cells;
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_TRUE(cells[1].runsTaken);
    EXPECT_DOUBLE_EQ(cells[1].medianTime, 0.1);
    EXPECT_FLOAT_EQ(cells[1].speedUp, 1.0f);
}

// A serial measurement taken up again moves the speed-up of every cell of its
// size: each is finished again at once on its own parallel runs, which stay as
// they were, and once more after its own revisit; the revisits go in study
// order, over two sizes. The first turn's serial median (150) is not the
// revisit's (100), so a row on the stale one shows.
TYPED_TEST(Settling, ARevisitedSerialMeasurementFinishesEveryCellOfItsSizeAgain) {
    this->study.sizes = {1000, 2000};
    this->study.teamSizes = {2, 3, 4};
    RunScripts& scripts = this->benchmark.scripts;
    scripts[{1000, 0}] = then(seesaw(20, 250), 100);
    scripts[{1000, 2}] = {100};
    scripts[{1000, 3}] = then(seesaw(20), 50);
    scripts[{1000, 4}] = {50};
    scripts[{2000, 0}] = {200};
    scripts[{2000, 2}] = then(seesaw(20), 100);
    scripts[{2000, 3}] = {100};
    scripts[{2000, 4}] = {100};
    EXPECT_TRUE(this->run());
    const std::vector<ScriptedCell>& cells = this->benchmark.cells;
    ASSERT_EQ(cells.size(), 6u + 3u + 1u + 1u);
    EXPECT_FLOAT_EQ(cells[0].speedUp, 1.5f);        // the first turn's
    const float refinished[] = {1.0f, 1.0f, 2.0f};  // teams 2, 3, 4 on their first runs
    for (std::size_t t = 0; t < 3; ++t) {
        const ScriptedCell& cell = cells[6 + t];
        EXPECT_EQ(cell.nbThreads, this->study.teamSizes[t]);
        EXPECT_FALSE(cell.runsTaken);
        EXPECT_FLOAT_EQ(cell.speedUp, refinished[t]) << "team " << cell.nbThreads;
    }
    const ScriptedCell& team3 = cells[9];  // after its own revisit
    const ScriptedCell& larger = cells[10];
    EXPECT_EQ(team3.nbThreads, 3);
    EXPECT_TRUE(team3.runsTaken);
    EXPECT_FLOAT_EQ(team3.speedUp, 2.0f);
    EXPECT_EQ(larger.size, 2000);
    EXPECT_EQ(larger.nbThreads, 2);
    EXPECT_FLOAT_EQ(larger.speedUp, 2.0f);
    EXPECT_TRUE(this->recorder.named.empty());
    const std::vector<Filed>& filed = this->recorder.filed;
    ASSERT_EQ(filed.size(), 8u + 3u);
    EXPECT_EQ(filed[8].nbThreads, serialMeasurement);
    EXPECT_EQ(filed[8].nbFiled, 20u);
    EXPECT_EQ(this->benchmark.nbPrepared, 2 + 2);  // one preparation for both revisits of a size
    EXPECT_EQ(this->benchmark.nbReleased, 2 + 2);
}

// The single-process study stops when asked (Ctrl-C), between runs; the rank
// study asks nothing between runs.
class SettlingStop : public Settling<OneProcess> {};

// Stopped after the serial revisit, before a cell's own: the last row of every
// cell of the size already stands on the new serial median, as the runs do.
TEST_F(SettlingStop, AStopAfterASerialRevisitLeavesNoRowOnTheOldSerialMedian) {
    study.teamSizes = {2, 3};
    benchmark.scripts[{1000, 0}] = then(seesaw(20, 250), 100);
    benchmark.scripts[{1000, 2}] = {100};
    benchmark.scripts[{1000, 3}] = seesaw(1000);
    recorder.stopOnceFiled = 3 + 1;  // the first turn, then the serial revisit
    EXPECT_FALSE(run());
    std::map<int, float> lastSpeedUps;
    for (const ScriptedCell& cell : benchmark.cells) lastSpeedUps[cell.nbThreads] = cell.speedUp;
    ASSERT_EQ(lastSpeedUps.size(), 2u);
    EXPECT_FLOAT_EQ(lastSpeedUps[2], 1.0f);
    EXPECT_FLOAT_EQ(lastSpeedUps[3], 1.0f);
}

// Ctrl-C during the revisit: the study reports that it stopped, and files
// nothing of the measurement it was in.
TEST_F(SettlingStop, AStopDuringTheRevisitEndsTheStudy) {
    benchmark.scripts[{1000, 0}] = {100};
    benchmark.scripts[{1000, 2}] = seesaw(1000);
    recorder.stopAfter = 1 + 5 + 1 + 20 + 3;  // into the revisit's runs
    EXPECT_FALSE(run());
    EXPECT_EQ(recorder.filed.size(), 2u);
    EXPECT_TRUE(recorder.named.empty());
}

}  // namespace
