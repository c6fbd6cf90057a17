#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchmarks/study_watcher.h"
#include "benchmarks/sweep.h"
#include "harness/process_cpu_time.h"
#include "mpi/rank_world.h"

// The sweep over the ranks of a study: for each size, the serial baseline
// (the root alone runs the whole size while the other ranks wait), then for
// each team size the timed runs in which every rank works on its block of the
// size with its team. One run's interval starts as the ranks leave a barrier
// and ends, on each rank, with the end of its block, or on the root with the
// end of the step that combines the blocks' results; the run's time is the
// longest of these, gathered once every clock has stopped.
//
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
//   serialRuns(size, runs) and parallelRuns(size, nbThreads, runs), and names
//   the measurements that ended unsettled: unsettled(size, nbThreads, runs, rule).
//
// Under a settling rule the root alone judges a measurement, and tells every
// rank before each run whether another follows: a rank that decided for
// itself, from its own clock, could wait at a barrier no other rank reaches.
// The rank study takes no revisits: its measurements settle or reach the cap
// in their one turn.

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
};

// The row's figures, formed as the single-process rows are: the quotient in
// double precision, narrowed, then divided in single precision.
RankCell rankCellOf(int nbRanks, int nbThreads, int size, double serialTime, double medianTime);

template <typename Benchmark, typename Timer, typename Recorder>
void runRankSweep(const RankWorld& world, Benchmark& benchmark, Timer& timer, Recorder& recorder,
                  const Study& study) {
    const auto nbFirst = static_cast<std::size_t>(study.nbRuns);
    const std::size_t cap = runCap(study);
    const SettlingRule& rule = study.settling;
    const auto anotherRun = [&](const CellRuns& runs) {
        return runs.size() < nbFirst || (runs.size() < cap && !hasSettled(runs, rule));
    };
    struct Unsettled {
        int size;
        int nbThreads;
        CellRuns runs;
    };
    std::vector<Unsettled> unsettled;
    for (const int size : study.sizes) {
        benchmark.prepare(size);

        double serialTime = 0.0;
        if (world.isRoot()) {
            // An untimed pass first, as in the single-process sweep.
            benchmark.runSerial();
            CellRuns serialRuns;
            serialRuns.reserve(cap);
            while (anotherRun(serialRuns)) {
                serialRuns.push_back(timedRun(timer, [&] {
                    benchmark.runSerial();
                    return 1;
                }));
            }
            serialTime = medianSeconds(serialRuns);
            recorder.serialRuns(size, serialRuns);
            if (!hasSettled(serialRuns, rule))
                unsettled.push_back({size, watchedSerialThreads, serialRuns});
        }
        // The other ranks wait here while the root works alone.
        world.barrier();

        for (const int nbThreads : study.teamSizes) {
            // An untimed run first: every rank forms its team once before the
            // clocks start.
            world.barrier();
            benchmark.runBlock(nbThreads);
            benchmark.combine();
            benchmark.afterRun();

            benchmark.beginCell();
            CellRuns runs;
            runs.reserve(cap);
            while (world.fromRoot(world.isRoot() && anotherRun(runs) ? 1 : 0) == 1) {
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
                const double cpuSeconds =
                    cpuBefore < 0.0 || cpuAfter < 0.0 ? -1.0 : cpuAfter - cpuBefore;
                benchmark.afterRun();
                // Gathered only now, so that no rank's interval holds them.
                run.seconds = world.largestAtRoot(seconds);
                run.grantedThreads = world.smallestAtRoot(grantedThreads);
                const double allCpuSeconds = world.sumAtRoot(cpuSeconds < 0.0 ? 0.0 : cpuSeconds);
                const bool everyRankKeepsCpu = world.smallestAtRoot(cpuSeconds < 0.0 ? 0 : 1) == 1;
                run.cpuSeconds = everyRankKeepsCpu ? allCpuSeconds : -1.0;
                runs.push_back(run);
            }
            benchmark.check();
            if (world.isRoot()) {
                const double medianTime = medianSeconds(runs);
                benchmark.finishCell(
                    rankCellOf(world.nbRanks(), nbThreads, size, serialTime, medianTime));
                recorder.parallelRuns(size, nbThreads, runs);
                if (!hasSettled(runs, rule)) unsettled.push_back({size, nbThreads, runs});
            }
        }
        benchmark.release();
    }
    for (const Unsettled& measurement : unsettled)
        recorder.unsettled(measurement.size, measurement.nbThreads, measurement.runs, rule);
}
