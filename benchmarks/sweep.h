#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "harness/context_switches.h"
#include "harness/measurement_bounds.h"
#include "harness/median_interval.h"
#include "harness/process_cpu_time.h"
#include "harness/team_ideal.h"
#include "harness/timed_run.h"

// The sweep shared by both benchmarks: for each size of a study, its timed
// serial runs, then for each team size its timed parallel runs, each side
// summarised by the median of its runs. omp-speedup's study is the design's
// (sizes 100000..1000000, teams 2..9, five runs); omp-speedup-sweep's is the
// user's. A benchmark supplies what differs:
//   prepare(size)              untimed set-up of the data for one size
//   resetRun()                 untimed reset before every run
//   beginCell(nbThreads)       untimed, after the untimed run at a team size:
//                              reset its accumulators (a kernel's check runs
//                              here too, before anything of it is timed)
//   runSerial()                the serial work, timed
//   runParallel(nbThreads)     the parallel work and its post-step, timed;
//                              returns the team size the runtime granted
//   finishCell(cell)           store one measured (size, team size) cell
//   release()                  untimed clean-up at the end of one size
//
// A recorder takes every timed interval as it was measured, outside the
// intervals themselves, and says between runs whether to stop:
//   serialRuns(size, runs, nbFiled)               the serial runs of one size
//   parallelRuns(size, nbThreads, runs, nbFiled)  the runs of one cell
//   unsettled(size, nbThreads, runs, rule)        a measurement that ended
//                                                 unsettled (nbThreads 0:
//                                                 the serial runs)
//   stopRequested()                               true to end the sweep now
// runs holds all of the measurement's runs, of which the first nbFiled are
// on record already (a revisit files only its own, numbered on from there).
// A sweep that stops drops the runs of the measurement it was in: what was
// recorded and stored is whole measurements only.
//
// A measurement takes nbRuns runs; under a settling rule it takes more until
// its median's interval is narrow enough or it holds maxRuns. With revisits,
// the measurements that did not settle are taken up again at the end of the
// study, whole and in study order, for up to maxRuns more runs: noise comes in
// spells, and a later spell may be quiet. A revisited serial measurement
// changes the speed-up of every cell of its size, so the cells of that size
// are finished again at once from their parallel medians (Cell::runsTaken
// false); a cell revisited later is finished once more on its new runs.

inline constexpr int firstSize = 100000;
inline constexpr int sizeStep = 100000;
inline constexpr int lastSize = 1000000;
inline constexpr int firstTeamSize = 2;
inline constexpr int maxThreads = 10;  // exclusive bound: team sizes 2..9
inline constexpr int nbRepetitions = 5;
inline constexpr float realEfficacityDivisor = 4.0f;

struct CellFigures {
    float executionTime;  // median of the timed parallel runs, seconds
    float speedUp;
    float efficacity;
    float realEfficacity;
};

// When a measurement takes more runs than its first ones. precision is the
// largest half-width of the median's interval, as a fraction of the median,
// that counts as settled; 0 keeps every measurement at its first runs.
struct SettlingRule {
    double precision = 0;
    int maxRuns = 0;  // at least nbRuns when precision is set
    // Unsettled measurements get one more turn at the end of the study, and
    // those still unsettled are named to the recorder. Without it the study
    // ends with its last measurement and the report judges what settled.
    bool revisit = false;
};

// Below five runs the interval (the lowest to the highest run) covers the
// median with less than 93.75%: too little to call anything settled, however
// narrow it looks. One run has no interval at all.
inline constexpr int fewestRunsToSettle = 5;

// What one sweep measures: sizes and team sizes in the order given, each
// measured nbRuns times or, under a settling rule, until it settles. Sizes
// and teams are at least 1, nbRuns at least 1.
struct Study {
    std::vector<int> sizes;
    std::vector<int> teamSizes;
    int nbRuns = 1;
    SettlingRule settling;
    // The measurements of a size take their runs in rounds, one run of each
    // a round, rather than one measurement's runs back to back.
    bool inRounds = false;
    // Processors the teams run on: under a settling rule, a cell whose speed-up
    // lies beyond its team's ideal on them (beyondTheIdeal) is not settled by
    // its own runs. 0: no such check.
    int nbProcessors = 0;
};

// The design's study, five runs a measurement, which omp-speedup-sweep defaults
// to for its sizes and runs.
Study designStudy();

// omp-speedup's study: the design's, where a measurement whose interval is
// wider than +-15% of its median takes more runs, up to maxRuns, before its row
// is written. Measured on a quiet 2-processor virtual machine, the first five
// runs of a cell leave a median half-width of 9% for the serial runs and 24 to
// 32% for teams (runs of microseconds, oversubscribed teams): a +-5% bound
// took a complete run to 1.75 times its wall time and still left 115 of 180
// measurements at the cap, while +-15% costs about 1.3 times and leaves some
// 24. A noisy spell that moves a figure by a quarter still leaves its runs
// wider than that. No revisits: the files keep exactly one row per cell.
// A size's measurements take their runs in rounds: back to back, a spell of
// noise longer than a cell moved all its runs alike, and twenty calls' 2-thread
// vector intervals held the calls' median in 75-88% of cases where they
// promise 93.75%. A cell beyond its ideal on nbProcessors (0: not checked)
// takes more runs.
inline constexpr double fixedStudyPrecision = 0.15;
inline constexpr int fixedStudyMaxRuns = 4 * nbRepetitions;
Study fixedStudy(int maxRuns = fixedStudyMaxRuns, int nbProcessors = 0);

using CellRuns = std::vector<TimedRun>;

struct Cell {
    int nbThreads;
    int size;
    double medianTime;  // before narrowing, for the console
    CellFigures figures;
    // False when only the serial side was measured again: the benchmark's
    // accumulators do not hold this cell's runs, and it restates what it
    // stored of them.
    bool runsTaken = true;
};

// The row's figures from the serial time and the parallel time. The quotient
// is formed in double precision and narrowed; the efficacities are worked out
// in single precision from the narrowed speed-up.
CellFigures deriveFigures(double serialTime, double parallelTime, int nbThreads);

// The median of a cell's runs, the figure both sides of a speed-up stand on.
double medianSeconds(const CellRuns& runs);

// The median and its interval over a measurement's runs.
MedianInterval secondsInterval(const CellRuns& runs);

// Whether a measurement's runs are enough under the rule.
bool hasSettled(const CellRuns& runs, const SettlingRule& rule);

// The most runs a measurement takes in one turn.
std::size_t runCap(const Study& study);

// The smallest team the runtime formed in any of a measurement's runs.
int smallestGrantedThreads(const CellRuns& runs);

// One timed run: the processor time and the count of involuntary context
// switches are read just outside the interval, so that reading them costs the
// interval nothing.
template <typename Timer, typename Work>
TimedRun timedRun(Timer& timer, Work&& work) {
    TimedRun run{};
    const long long switchesBefore = involuntaryContextSwitches();
    const double cpuBefore = processCpuSeconds();
    timer.start();
    run.grantedThreads = work();
    run.seconds = timer.elapsed();
    const double cpuAfter = processCpuSeconds();
    const long long switchesAfter = involuntaryContextSwitches();
    run.cpuSeconds = cpuBefore < 0.0 || cpuAfter < 0.0 ? -1.0 : cpuAfter - cpuBefore;
    run.involuntarySwitches =
        switchesBefore < 0 || switchesAfter < 0 ? -1 : switchesAfter - switchesBefore;
    return run;
}

// Adds timed runs until the measurement holds its first runs, then until it
// settles or holds cap runs. Returns false when the recorder asked it to stop.
template <typename Timer, typename Recorder, typename Reset, typename Work>
bool takeRuns(CellRuns& runs, std::size_t nbFirst, std::size_t cap, const SettlingRule& rule,
              Timer& timer, Recorder& recorder, Reset&& reset, Work&& work) {
    runs.reserve(cap);
    while (runs.size() < nbFirst || (runs.size() < cap && !hasSettled(runs, rule))) {
        if (recorder.stopRequested()) return false;
        reset();
        runs.push_back(timedRun(timer, work));
    }
    return true;
}

// Returns false when the recorder asked it to stop before the end.
template <typename Benchmark, typename Timer, typename Recorder>
bool runSweep(Benchmark& benchmark, Timer& timer, Recorder& recorder, const Study& study) {
    const auto nbFirst = static_cast<std::size_t>(study.nbRuns);
    const std::size_t cap = runCap(study);
    const SettlingRule& rule = study.settling;
    const auto reset = [&] { benchmark.resetRun(); };

    // What a revisit needs: the runs of the measurements that did not settle,
    // and each size's medians, to finish its cells again.
    struct Unsettled {
        int size;
        int nbThreads;  // 0: the serial runs
        CellRuns runs;
    };
    struct SizeMedians {
        double serialTime;
        std::vector<double> parallelTimes;  // in the order of study.teamSizes
    };
    std::vector<Unsettled> unsettled;
    std::vector<SizeMedians> medians;

    const auto measureSerial = [&](int size, CellRuns& runs) {
        // An untimed pass first, so the timed serial runs do not pay for cold
        // code, cold caches and first-touch page faults.
        benchmark.resetRun();
        benchmark.runSerial();
        const std::size_t nbFiled = runs.size();
        if (!takeRuns(runs, nbFirst, nbFiled + cap, rule, timer, recorder, reset, [&] {
                benchmark.runSerial();
                return 1;
            }))
            return false;
        recorder.serialRuns(size, runs, nbFiled);
        return true;
    };
    const auto measureCell = [&](int size, int nbThreads, double serialTime, CellRuns& runs) {
        // An untimed run at this team size first: the runtime creates the
        // threads of a new team size lazily, and that cost is not the loop's.
        benchmark.resetRun();
        benchmark.runParallel(nbThreads);
        benchmark.beginCell(nbThreads);
        const std::size_t nbFiled = runs.size();
        if (!takeRuns(runs, nbFirst, nbFiled + cap, rule, timer, recorder, reset,
                      [&] { return benchmark.runParallel(nbThreads); }))
            return false;
        const double medianTime = medianSeconds(runs);
        benchmark.finishCell(
            Cell{nbThreads, size, medianTime, deriveFigures(serialTime, medianTime, nbThreads)});
        recorder.parallelRuns(size, nbThreads, runs, nbFiled);
        return true;
    };

    // Every measurement of a size in rounds, one run of each a round, until
    // each holds its first runs and has settled (or holds cap runs): a spell
    // of noise touches every measurement a little rather than one wholly, and
    // a cell's runs stand beside the serial runs they are divided into. Each
    // timed run follows an untimed one of the same kind: the team before it
    // was another size, and its idle threads still spin, or its caches hold
    // the data where another placement left it.
    const auto measureSizeInRounds = [&](int size, SizeMedians& sizeMedians) {
        benchmark.resetRun();
        benchmark.runSerial();
        for (const int nbThreads : study.teamSizes) {
            benchmark.resetRun();
            benchmark.runParallel(nbThreads);
            benchmark.beginCell(nbThreads);
        }
        CellRuns serialRuns;
        std::vector<CellRuns> cellRuns(study.teamSizes.size());
        serialRuns.reserve(cap);
        for (CellRuns& runs : cellRuns) runs.reserve(cap);
        const auto wantsRun = [&](const CellRuns& runs, int nbThreads) {
            if (runs.size() < nbFirst) return true;
            if (runs.size() >= cap) return false;
            if (!hasSettled(runs, rule)) return true;
            return nbThreads > 0 && study.nbProcessors > 0 && rule.precision > 0 &&
                   medianSeconds(serialRuns) / medianSeconds(runs) >
                       beyondTheIdeal * idealSpeedUp(nbThreads, study.nbProcessors);
        };
        for (bool more = true; more;) {
            more = false;
            if (wantsRun(serialRuns, 0)) {
                if (recorder.stopRequested()) return false;
                reset();
                benchmark.runSerial();
                reset();
                serialRuns.push_back(timedRun(timer, [&] {
                    benchmark.runSerial();
                    return 1;
                }));
                more = true;
            }
            for (std::size_t t = 0; t < study.teamSizes.size(); ++t) {
                const int nbThreads = study.teamSizes[t];
                if (!wantsRun(cellRuns[t], nbThreads)) continue;
                if (recorder.stopRequested()) return false;
                reset();
                benchmark.runParallel(nbThreads);
                reset();
                cellRuns[t].push_back(
                    timedRun(timer, [&] { return benchmark.runParallel(nbThreads); }));
                more = true;
            }
        }
        recorder.serialRuns(size, serialRuns, 0);
        sizeMedians.serialTime = medianSeconds(serialRuns);
        if (!hasSettled(serialRuns, rule)) unsettled.push_back({size, 0, serialRuns});
        for (std::size_t t = 0; t < study.teamSizes.size(); ++t) {
            const int nbThreads = study.teamSizes[t];
            const double medianTime = medianSeconds(cellRuns[t]);
            benchmark.finishCell(
                Cell{nbThreads, size, medianTime,
                     deriveFigures(sizeMedians.serialTime, medianTime, nbThreads)});
            recorder.parallelRuns(size, nbThreads, cellRuns[t], 0);
            sizeMedians.parallelTimes.push_back(medianTime);
            if (!hasSettled(cellRuns[t], rule)) unsettled.push_back({size, nbThreads, cellRuns[t]});
        }
        return true;
    };

    for (const int size : study.sizes) {
        if (recorder.stopRequested()) return false;
        benchmark.prepare(size);
        if (study.inRounds) {
            SizeMedians sizeMedians{0, {}};
            if (!measureSizeInRounds(size, sizeMedians)) return false;
            medians.push_back(sizeMedians);
            benchmark.release();
            continue;
        }
        CellRuns serialRuns;
        if (!measureSerial(size, serialRuns)) return false;
        SizeMedians sizeMedians{medianSeconds(serialRuns), {}};
        if (!hasSettled(serialRuns, rule)) unsettled.push_back({size, 0, serialRuns});

        for (const int nbThreads : study.teamSizes) {
            if (recorder.stopRequested()) return false;
            CellRuns runs;
            if (!measureCell(size, nbThreads, sizeMedians.serialTime, runs)) return false;
            sizeMedians.parallelTimes.push_back(medianSeconds(runs));
            if (!hasSettled(runs, rule)) unsettled.push_back({size, nbThreads, runs});
        }
        medians.push_back(sizeMedians);
        benchmark.release();
    }

    if (!rule.revisit) return true;
    {
        for (std::size_t i = 0; i < unsettled.size(); ++i) {
            Unsettled& measurement = unsettled[i];
            if (recorder.stopRequested()) return false;
            const auto sizeIndex = static_cast<std::size_t>(
                std::find(study.sizes.begin(), study.sizes.end(), measurement.size) -
                study.sizes.begin());
            SizeMedians& sizeMedians = medians[sizeIndex];
            // Measurements of one size are revisited together, on one
            // preparation of its data.
            if (i == 0 || unsettled[i - 1].size != measurement.size)
                benchmark.prepare(measurement.size);
            if (measurement.nbThreads == 0) {
                if (!measureSerial(measurement.size, measurement.runs)) return false;
                sizeMedians.serialTime = medianSeconds(measurement.runs);
                // Every cell of the size at once, those still to be revisited
                // too: a study stopped before their revisit must not leave
                // rows on the serial median the runs file no longer gives.
                for (std::size_t t = 0; t < study.teamSizes.size(); ++t) {
                    const double medianTime = sizeMedians.parallelTimes[t];
                    const int nbThreads = study.teamSizes[t];
                    benchmark.finishCell(
                        Cell{nbThreads, measurement.size, medianTime,
                             deriveFigures(sizeMedians.serialTime, medianTime, nbThreads), false});
                }
            } else {
                if (!measureCell(measurement.size, measurement.nbThreads, sizeMedians.serialTime,
                                 measurement.runs))
                    return false;
                const auto teamIndex = static_cast<std::size_t>(std::find(study.teamSizes.begin(),
                                                                          study.teamSizes.end(),
                                                                          measurement.nbThreads) -
                                                                study.teamSizes.begin());
                sizeMedians.parallelTimes[teamIndex] = medianSeconds(measurement.runs);
            }
            if (i + 1 == unsettled.size() || unsettled[i + 1].size != measurement.size)
                benchmark.release();
        }
    }
    for (const Unsettled& measurement : unsettled)
        if (!hasSettled(measurement.runs, rule))
            recorder.unsettled(measurement.size, measurement.nbThreads, measurement.runs, rule);
    return true;
}

template <typename Benchmark, typename Timer, typename Recorder>
bool runSweep(Benchmark& benchmark, Timer& timer, Recorder& recorder) {
    return runSweep(benchmark, timer, recorder, designStudy());
}
