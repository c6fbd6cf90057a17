// What the settling loop does only in the rank study: every decision passes
// from the root to every rank, so that a rank beside the root takes the same
// runs and meets the same barriers without judging anything itself. (What
// settles, and when, is tested for both worlds in settling_test.cpp.)
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "mpi/rank_sweep.h"
#include "tests/fake_counter.h"
#include "tests/support/scripted_runs.h"

namespace {

// The root of a world of one that keeps every value it passes on.
struct RecordingRoot : RootOfOne {
    int fromRoot(int value) const {
        sent.push_back(value);
        return RootOfOne::fromRoot(value);
    }
    mutable std::vector<int> sent;
};

// A rank beside the root: it hears the root's values in the order the root
// sent them, whatever it offers itself, and its gathered figures mean nothing.
struct RankBesideTheRoot {
    bool isRoot() const { return false; }
    int nbRanks() const { return 2; }
    void barrier() const { ++nbBarriers; }
    int fromRoot(int) const { return heard.at(nbHeard++); }
    double largestAtRoot(double) const { return -1.0; }
    double sumAtRoot(double) const { return -1.0; }
    int smallestAtRoot(int) const { return -1; }
    std::vector<int> heard;
    mutable std::size_t nbHeard = 0;
    mutable int nbBarriers = 0;
};

bool freshCounter() {
    FakeCounter::now = 0;
    FakeCounter::frequency = 1000;
    return true;
}

class RankSettling : public ::testing::Test {
protected:
    bool counterReady = freshCounter();
    Study study{{1000}, {2}, 5, SettlingRule{0.05, 20, true}};
    FakeStopwatch timer;
    ScriptedTimes benchmark;
    KeepingRecorder recorder;
};

// Five wide runs, then steady ones: one decision before each of the 9 runs
// and the one that ends them, then the empty list of revisits.
TEST_F(RankSettling, EveryDecisionPassesFromTheRoot) {
    benchmark.scripts[{1000, 0}] = {100};
    benchmark.scripts[{1000, 2}] = {100, 50, 150, 100, 100, 100};
    const RootOfOne world;
    runRankSweep(world, benchmark, timer, recorder, study);
    ASSERT_EQ(recorder.filed.size(), 2u);
    EXPECT_EQ(recorder.filed[1].nbRuns, 9u);
    EXPECT_EQ(world.nbSent, 10 + 1);
    // After the serial runs, before the untimed run and before each timed one.
    EXPECT_EQ(world.nbBarriers, 1 + 1 + 9);
}

// Two sizes, a serial measurement and cells revisited: the rank beside the
// root prepares, runs, waits and releases exactly as the root does, takes no
// serial run, and neither files nor finishes anything.
TEST_F(RankSettling, ARankBesideTheRootTakesTheRunsTheRootDecides) {
    study.sizes = {1000, 2000};
    study.teamSizes = {2, 3};
    RunScripts scripts;
    scripts[{1000, 0}] = then(seesaw(20, 250), 100);
    scripts[{1000, 2}] = {100};
    scripts[{1000, 3}] = then(seesaw(20), 50);
    scripts[{2000, 0}] = {200};
    scripts[{2000, 2}] = seesaw(1000);
    scripts[{2000, 3}] = {100};
    benchmark.scripts = scripts;
    const RecordingRoot root;
    runRankSweep(root, benchmark, timer, recorder, study);
    ASSERT_EQ(recorder.named.size(), 1u);  // size 2000, team 2, wide twice

    ScriptedTimes rankBenchmark;
    rankBenchmark.scripts = scripts;
    KeepingRecorder rankRecorder;
    RankBesideTheRoot rank;
    rank.heard = root.sent;
    runRankSweep(rank, rankBenchmark, timer, rankRecorder, study);
    EXPECT_EQ(rank.nbHeard, root.sent.size());
    EXPECT_EQ(rank.nbBarriers, root.nbBarriers);
    EXPECT_EQ(rankBenchmark.nbParallelRuns, benchmark.nbParallelRuns);
    EXPECT_EQ(rankBenchmark.nbPrepared, benchmark.nbPrepared);
    EXPECT_EQ(rankBenchmark.nbReleased, benchmark.nbReleased);
    EXPECT_EQ(rankBenchmark.nbSerialRuns, 0);
    EXPECT_GT(benchmark.nbSerialRuns, 0);
    EXPECT_TRUE(rankRecorder.filed.empty());
    EXPECT_TRUE(rankRecorder.named.empty());
    EXPECT_TRUE(rankBenchmark.cells.empty());
}

}  // namespace
