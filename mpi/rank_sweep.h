#pragma once

#include <stdexcept>
#include <string>

#include "benchmarks/sweep.h"
#include "harness/process_cpu_time.h"

// The sweep over the ranks of a study: for each size, the serial baseline
// (the root alone runs the whole size while the other ranks wait), then for
// each team size the timed runs in which every rank works on its block of the
// size with its team. One run's interval starts as the ranks leave a barrier
// and ends, on each rank, with the end of its block, or on the root with the
// end of the step that combines the blocks' results; the run's time is the
// longest of these, gathered once every clock has stopped.
//
// A world (RankWorld, or a stand-in of one rank) supplies isRoot(), nbRanks(),
// barrier(), fromRoot(), largestAtRoot(), smallestAtRoot() and sumAtRoot().
// A benchmark supplies:
//   prepare(size)            untimed: the root's whole data, another rank's block
//   runSerial()              the root's serial work over the whole size
//   runBlock(nbThreads)      this rank's block with its team; returns the team granted
//   combine()                the collective step after the blocks (may do nothing)
//   beginCell()              untimed reset of a team size's accumulators
//   afterRun()               untimed, after each timed parallel run
//   check()                  untimed, collective: throws when a result is wrong
//   finishCell(cell)         the root files one cell
//   release()                untimed clean-up of one size
// The recorder, called on the root only, files every timed interval:
//   serialRuns(size, runs, nbFiled) and parallelRuns(size, nbThreads, runs,
//   nbFiled), of which the first nbFiled runs are on record already, and names
//   the measurements that ended unsettled: unsettled(size, nbThreads, runs, rule).
//
// The sizes, runs, settling and revisits are the settling loop's
// (SettlingLoop): the root alone judges a measurement, and tells every rank
// before each run whether another follows, since a rank that decided for
// itself, from its own clock, could wait at a barrier no other rank reaches.
// A revisited serial measurement finishes every cell of its size again at
// once (RankCell::runsTaken false).

// A result the study computed is wrong: the figures beside it mean nothing.
// Every rank throws it together; seenHere tells the ranks whose own part was
// wrong from those that only heard of it.
class WrongResultError : public std::runtime_error {
public:
    WrongResultError(const std::string& message, bool seenHere)
        : std::runtime_error(message), seenHere(seenHere) {}
    bool seenHere;
};

struct RankCell {
    int nbRanks;
    int nbThreads;
    int size;
    double medianTime;
    float executionTime;
    float speedUp;
    float efficacity;  // speedUp / (nbRanks x nbThreads)
    // False when only the serial side was measured again: the benchmark's
    // accumulators do not hold this cell's runs.
    bool runsTaken = true;
};

// The row's figures, formed as the single-process rows are: the quotient in
// double precision, narrowed, then divided in single precision.
inline RankCell rankCellOf(int nbRanks, int nbThreads, int size, double serialTime,
                           double medianTime) {
    const float speedUp = static_cast<float>(serialTime / medianTime);
    const auto nbWorkers = static_cast<float>(nbRanks) * static_cast<float>(nbThreads);
    return RankCell{nbRanks, nbThreads,          size, medianTime, static_cast<float>(medianTime),
                    speedUp, speedUp / nbWorkers};
}

// The ranks' world for the settling loop. The study asks for no stop between
// runs: every rank must stop alike, and Ctrl-C ends every rank as it comes.
template <typename World, typename Benchmark, typename Timer>
class RankStudyWorld {
public:
    RankStudyWorld(const World& world, Benchmark& benchmark, Timer& timer)
        : world(world), benchmark(benchmark), timer(timer) {}

    bool isRoot() const { return world.isRoot(); }
    int fromRoot(int value) const { return world.fromRoot(value); }
    bool stopRequested() const { return false; }
    void prepare(int size) { benchmark.prepare(size); }
    void release() { benchmark.release(); }
    void warmSerial() { benchmark.runSerial(); }
    TimedRun serialRun() {
        return timedRun(timer, [&] {
            benchmark.runSerial();
            return 1;
        });
    }
    // The other ranks wait here while the root works alone.
    void afterSerial() { world.barrier(); }
    void warmCell(int nbThreads) {
        // Every rank forms its team once before the clocks start.
        world.barrier();
        benchmark.runBlock(nbThreads);
        benchmark.combine();
        benchmark.afterRun();
        benchmark.beginCell();
    }
    TimedRun cellRun(int nbThreads) {
        TimedRun run{};
        world.barrier();
        const double cpuBefore = processCpuSeconds();
        timer.start();
        const int grantedThreads = benchmark.runBlock(nbThreads);
        double seconds = 0.0;
        if (world.isRoot()) {
            benchmark.combine();
            seconds = timer.elapsed();
        } else {
            seconds = timer.elapsed();
            benchmark.combine();
        }
        const double cpuAfter = processCpuSeconds();
        const double cpuSeconds = cpuBefore < 0.0 || cpuAfter < 0.0 ? -1.0 : cpuAfter - cpuBefore;
        benchmark.afterRun();
        // Gathered only now, so that no rank's interval holds them.
        run.seconds = world.largestAtRoot(seconds);
        run.grantedThreads = world.smallestAtRoot(grantedThreads);
        const double allCpuSeconds = world.sumAtRoot(cpuSeconds < 0.0 ? 0.0 : cpuSeconds);
        const bool everyRankKeepsCpu = world.smallestAtRoot(cpuSeconds < 0.0 ? 0 : 1) == 1;
        run.cpuSeconds = everyRankKeepsCpu ? allCpuSeconds : -1.0;
        return run;
    }
    // Collective, after the timed runs, so that no run pays for it.
    void afterCell() { benchmark.check(); }
    void finishCell(int size, int nbThreads, double serialTime, double medianTime, bool runsTaken) {
        RankCell cell = rankCellOf(world.nbRanks(), nbThreads, size, serialTime, medianTime);
        cell.runsTaken = runsTaken;
        benchmark.finishCell(cell);
    }

private:
    const World& world;
    Benchmark& benchmark;
    Timer& timer;
};

template <typename World, typename Benchmark, typename Timer, typename Recorder>
void runRankSweep(const World& world, Benchmark& benchmark, Timer& timer, Recorder& recorder,
                  const Study& study) {
    RankStudyWorld<World, Benchmark, Timer> rankWorld(world, benchmark, timer);
    SettlingLoop<RankStudyWorld<World, Benchmark, Timer>, Recorder>(rankWorld, recorder, study)
        .run();
}
