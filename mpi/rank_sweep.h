#pragma once

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchmarks/study_watcher.h"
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
// Under a settling rule the root alone judges a measurement, and tells every
// rank before each run whether another follows: a rank that decided for
// itself, from its own clock, could wait at a barrier no other rank reaches.
// With revisits, the measurements that did not settle are taken up again at
// the end of the study as runSweep takes them up (whole, in study order, for
// up to maxRuns more runs): the root sends every rank the list first, so that
// each prepares the same sizes and meets the same barriers. A revisited serial
// measurement finishes every cell of its size again at once (RankCell::runsTaken
// false); a cell revisited later is finished once more on its new runs.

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

template <typename World, typename Benchmark, typename Timer, typename Recorder>
void runRankSweep(const World& world, Benchmark& benchmark, Timer& timer, Recorder& recorder,
                  const Study& study) {
    const auto nbFirst = static_cast<std::size_t>(study.nbRuns);
    const std::size_t cap = runCap(study);
    const SettlingRule& rule = study.settling;
    // Only the root's runs mean anything: the other ranks learn its answer.
    const auto anotherRun = [&](const CellRuns& runs, std::size_t nbFiled) {
        return runs.size() < nbFirst || (runs.size() < nbFiled + cap && !hasSettled(runs, rule));
    };

    // On the root: what a revisit needs, as in runSweep.
    struct Unsettled {
        int size;
        int nbThreads;  // watchedSerialThreads: the root's serial runs
        CellRuns runs;
    };
    struct SizeMedians {
        double serialTime;
        std::vector<double> parallelTimes;  // in the order of study.teamSizes
    };
    std::vector<Unsettled> unsettled;
    std::vector<SizeMedians> medians;

    const auto measureSerial = [&](int size, CellRuns& runs) {
        if (world.isRoot()) {
            // An untimed pass first, as in the single-process sweep.
            benchmark.runSerial();
            const std::size_t nbFiled = runs.size();
            runs.reserve(nbFiled + cap);
            while (anotherRun(runs, nbFiled)) {
                runs.push_back(timedRun(timer, [&] {
                    benchmark.runSerial();
                    return 1;
                }));
            }
            recorder.serialRuns(size, runs, nbFiled);
        }
        // The other ranks wait here while the root works alone.
        world.barrier();
    };
    const auto measureCell = [&](int size, int nbThreads, double serialTime, CellRuns& runs) {
        // An untimed run first: every rank forms its team once before the
        // clocks start.
        world.barrier();
        benchmark.runBlock(nbThreads);
        benchmark.combine();
        benchmark.afterRun();

        benchmark.beginCell();
        const std::size_t nbFiled = runs.size();
        runs.reserve(nbFiled + cap);
        while (world.fromRoot(world.isRoot() && anotherRun(runs, nbFiled) ? 1 : 0) == 1) {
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
            recorder.parallelRuns(size, nbThreads, runs, nbFiled);
        }
    };

    for (const int size : study.sizes) {
        benchmark.prepare(size);
        CellRuns serialRuns;
        measureSerial(size, serialRuns);
        SizeMedians sizeMedians{0.0, {}};
        if (world.isRoot()) {
            sizeMedians.serialTime = medianSeconds(serialRuns);
            if (!hasSettled(serialRuns, rule))
                unsettled.push_back({size, watchedSerialThreads, serialRuns});
        }
        for (const int nbThreads : study.teamSizes) {
            CellRuns runs;
            measureCell(size, nbThreads, sizeMedians.serialTime, runs);
            if (world.isRoot()) {
                sizeMedians.parallelTimes.push_back(medianSeconds(runs));
                if (!hasSettled(runs, rule)) unsettled.push_back({size, nbThreads, runs});
            }
        }
        medians.push_back(sizeMedians);
        benchmark.release();
    }

    if (rule.revisit) {
        // Every rank learns the root's list, one measurement at a time.
        const int nbRevisits = world.fromRoot(static_cast<int>(unsettled.size()));
        if (!world.isRoot()) unsettled.resize(static_cast<std::size_t>(nbRevisits));
        for (Unsettled& measurement : unsettled) {
            measurement.size = world.fromRoot(measurement.size);
            measurement.nbThreads = world.fromRoot(measurement.nbThreads);
        }
        for (std::size_t i = 0; i < unsettled.size(); ++i) {
            Unsettled& measurement = unsettled[i];
            const auto sizeIndex = static_cast<std::size_t>(
                std::find(study.sizes.begin(), study.sizes.end(), measurement.size) -
                study.sizes.begin());
            SizeMedians& sizeMedians = medians[sizeIndex];
            // Measurements of one size are revisited together, on one
            // preparation of its data.
            if (i == 0 || unsettled[i - 1].size != measurement.size)
                benchmark.prepare(measurement.size);
            if (measurement.nbThreads == watchedSerialThreads) {
                measureSerial(measurement.size, measurement.runs);
                if (world.isRoot()) {
                    sizeMedians.serialTime = medianSeconds(measurement.runs);
                    // Every cell of the size at once, as in runSweep: a study
                    // stopped before a cell's own revisit keeps no row on the
                    // old serial median.
                    for (std::size_t t = 0; t < study.teamSizes.size(); ++t) {
                        const int nbThreads = study.teamSizes[t];
                        RankCell cell =
                            rankCellOf(world.nbRanks(), nbThreads, measurement.size,
                                       sizeMedians.serialTime, sizeMedians.parallelTimes[t]);
                        cell.runsTaken = false;
                        benchmark.finishCell(cell);
                    }
                }
            } else {
                measureCell(measurement.size, measurement.nbThreads, sizeMedians.serialTime,
                            measurement.runs);
                if (world.isRoot()) {
                    const auto teamIndex = static_cast<std::size_t>(
                        std::find(study.teamSizes.begin(), study.teamSizes.end(),
                                  measurement.nbThreads) -
                        study.teamSizes.begin());
                    sizeMedians.parallelTimes[teamIndex] = medianSeconds(measurement.runs);
                }
            }
            if (i + 1 == unsettled.size() || unsettled[i + 1].size != measurement.size)
                benchmark.release();
        }
    }
    if (!world.isRoot()) return;
    for (const Unsettled& measurement : unsettled)
        if (!hasSettled(measurement.runs, rule))
            recorder.unsettled(measurement.size, measurement.nbThreads, measurement.runs, rule);
}
