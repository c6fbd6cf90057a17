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
//                                                 unsettled (nbThreads
//                                                 serialMeasurement: the
//                                                 serial runs)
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
    // Our two loops take their schedule from the runtime (schedule(runtime),
    // set by OMP_SCHEDULE) rather than the static one written in them: what a
    // study of schedules measures. Kernels of one's own declare their own.
    bool runtimeSchedule = false;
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

// The serial measurement's place where the settling loop names a team size
// (its bookkeeping, a recorder's unsettled()): no team has 0 threads. The
// files and the watcher mark their serial rows in their own ways.
inline constexpr int serialMeasurement = 0;

// The settle-and-revisit loop of every sweep, over the processes that run a
// study (one, or the ranks of a rank study). Every process runs it alike; the
// root alone judges the runs, files them and finishes cells, and the others
// learn its decisions through fromRoot(), so that every process takes the
// same runs and meets the same collective steps. A world supplies:
//   isRoot()                   whether this process judges, files and finishes
//   fromRoot(value)            the root's value, on every process
//   stopRequested()            true to end the study now (asked between runs)
//   prepare(size), release()   untimed set-up and clean-up of one size
//   warmSerial()               on the root: an untimed serial run
//   serialRun()                on the root: one timed serial run
//   afterSerial()              every process, once the root's serial runs are filed
//   warmCell(nbThreads)        an untimed run at a team size, then its
//                              accumulators reset
//   cellRun(nbThreads)         one timed parallel run (the root's figures)
//   afterCell()                every process, after a cell's timed runs and
//                              before they are filed
//   finishCell(size, nbThreads, serialTime, medianTime, runsTaken)
//                              on the root: one finished cell
// The recorder, called on the root only, files the runs and hears of the
// measurements that ended unsettled (nbThreads serialMeasurement: the serial
// runs), as runSweep describes.
template <typename World, typename Recorder>
class SettlingLoop {
public:
    SettlingLoop(World& world, Recorder& recorder, const Study& study)
        : world(world),
          recorder(recorder),
          study(study),
          rule(study.settling),
          nbFirst(static_cast<std::size_t>(study.nbRuns)),
          cap(runCap(study)) {}

    // Each size in study order, its serial runs then each team's, then the
    // revisits. Returns false when the world asked it to stop.
    bool run() {
        for (const int size : study.sizes) {
            if (world.stopRequested()) return false;
            world.prepare(size);
            CellRuns serialRuns;
            if (!measureSerial(size, serialRuns)) return false;
            SizeMedians sizeMedians{0.0, {}};
            if (world.isRoot()) sizeMedians.serialTime = medianSeconds(serialRuns);
            keepIfUnsettled(size, serialMeasurement, serialRuns);
            for (const int nbThreads : study.teamSizes) {
                if (world.stopRequested()) return false;
                CellRuns runs;
                if (!measureCell(size, nbThreads, sizeMedians.serialTime, runs)) return false;
                if (world.isRoot()) sizeMedians.parallelTimes.push_back(medianSeconds(runs));
                keepIfUnsettled(size, nbThreads, runs);
            }
            medians.push_back(sizeMedians);
            world.release();
        }
        return revisit();
    }

    // A size whose first turn was taken another way, its runs filed and its
    // cells finished: what a revisit needs of it.
    void keepSize(int size, const CellRuns& serialRuns, const std::vector<CellRuns>& cellRuns) {
        SizeMedians sizeMedians{medianSeconds(serialRuns), {}};
        keepIfUnsettled(size, serialMeasurement, serialRuns);
        for (std::size_t t = 0; t < study.teamSizes.size(); ++t) {
            sizeMedians.parallelTimes.push_back(medianSeconds(cellRuns[t]));
            keepIfUnsettled(size, study.teamSizes[t], cellRuns[t]);
        }
        medians.push_back(sizeMedians);
    }

    // Under a rule with revisits, the measurements that did not settle, taken
    // up again whole and in study order, then those still unsettled named.
    // Returns false when the world asked it to stop.
    bool revisit() {
        if (!rule.revisit) return true;
        // Every process learns the root's list, so that each prepares the
        // same sizes and meets the same collective steps.
        const int nbRevisits = world.fromRoot(static_cast<int>(unsettled.size()));
        if (!world.isRoot()) unsettled.resize(static_cast<std::size_t>(nbRevisits));
        for (Unsettled& measurement : unsettled) {
            measurement.size = world.fromRoot(measurement.size);
            measurement.nbThreads = world.fromRoot(measurement.nbThreads);
        }
        for (std::size_t i = 0; i < unsettled.size(); ++i) {
            Unsettled& measurement = unsettled[i];
            if (world.stopRequested()) return false;
            SizeMedians& sizeMedians = medians[indexOf(study.sizes, measurement.size)];
            // Measurements of one size are revisited together, on one
            // preparation of its data.
            if (i == 0 || unsettled[i - 1].size != measurement.size)
                world.prepare(measurement.size);
            if (measurement.nbThreads == serialMeasurement) {
                if (!measureSerial(measurement.size, measurement.runs)) return false;
                if (world.isRoot()) {
                    sizeMedians.serialTime = medianSeconds(measurement.runs);
                    // Every cell of the size at once, those still to be
                    // revisited too: a study stopped before their revisit
                    // must not leave rows on the serial median the runs file
                    // no longer gives.
                    for (std::size_t t = 0; t < study.teamSizes.size(); ++t)
                        world.finishCell(measurement.size, study.teamSizes[t],
                                         sizeMedians.serialTime, sizeMedians.parallelTimes[t],
                                         false);
                }
            } else {
                if (!measureCell(measurement.size, measurement.nbThreads, sizeMedians.serialTime,
                                 measurement.runs))
                    return false;
                if (world.isRoot())
                    sizeMedians.parallelTimes[indexOf(study.teamSizes, measurement.nbThreads)] =
                        medianSeconds(measurement.runs);
            }
            if (i + 1 == unsettled.size() || unsettled[i + 1].size != measurement.size)
                world.release();
        }
        if (!world.isRoot()) return true;
        for (const Unsettled& measurement : unsettled)
            if (!hasSettled(measurement.runs, rule))
                recorder.unsettled(measurement.size, measurement.nbThreads, measurement.runs, rule);
        return true;
    }

private:
    struct Unsettled {
        int size;
        int nbThreads;  // serialMeasurement: the serial runs
        CellRuns runs;
    };
    struct SizeMedians {
        double serialTime;
        std::vector<double> parallelTimes;  // in the order of study.teamSizes
    };

    static std::size_t indexOf(const std::vector<int>& values, int value) {
        return static_cast<std::size_t>(std::find(values.begin(), values.end(), value) -
                                        values.begin());
    }

    // Only the root's runs mean anything: the other processes learn its answer.
    bool anotherRun(const CellRuns& runs, std::size_t nbFiled) const {
        return runs.size() < nbFirst || (runs.size() < nbFiled + cap && !hasSettled(runs, rule));
    }

    void keepIfUnsettled(int size, int nbThreads, const CellRuns& runs) {
        if (world.isRoot() && !hasSettled(runs, rule)) unsettled.push_back({size, nbThreads, runs});
    }

    // The serial runs are the root's alone: the other processes wait in
    // afterSerial() while it works.
    bool measureSerial(int size, CellRuns& runs) {
        if (world.isRoot()) {
            // An untimed pass first, so the timed serial runs do not pay for
            // cold code, cold caches and first-touch page faults.
            world.warmSerial();
            const std::size_t nbFiled = runs.size();
            runs.reserve(nbFiled + cap);
            while (anotherRun(runs, nbFiled)) {
                if (world.stopRequested()) return false;
                runs.push_back(world.serialRun());
            }
            recorder.serialRuns(size, runs, nbFiled);
        }
        world.afterSerial();
        return true;
    }

    bool measureCell(int size, int nbThreads, double serialTime, CellRuns& runs) {
        // An untimed run at this team size first: the runtime creates the
        // threads of a new team size lazily, and that cost is not the loop's.
        world.warmCell(nbThreads);
        const std::size_t nbFiled = runs.size();
        runs.reserve(nbFiled + cap);
        while (world.fromRoot(world.isRoot() && anotherRun(runs, nbFiled) ? 1 : 0) == 1) {
            if (world.stopRequested()) return false;
            runs.push_back(world.cellRun(nbThreads));
        }
        world.afterCell();
        if (world.isRoot()) {
            world.finishCell(size, nbThreads, serialTime, medianSeconds(runs), true);
            recorder.parallelRuns(size, nbThreads, runs, nbFiled);
        }
        return true;
    }

    World& world;
    Recorder& recorder;
    const Study& study;
    const SettlingRule& rule;
    const std::size_t nbFirst;
    const std::size_t cap;
    std::vector<Unsettled> unsettled;  // on the root; every process's once revisits start
    std::vector<SizeMedians> medians;  // on the root, in the order of study.sizes
};

// One process's world for the settling loop: it is the root, and a run is
// the benchmark's, reset before it and timed alone.
template <typename Benchmark, typename Timer, typename Recorder>
class OneProcessWorld {
public:
    OneProcessWorld(Benchmark& benchmark, Timer& timer, Recorder& recorder)
        : benchmark(benchmark), timer(timer), recorder(recorder) {}

    bool isRoot() const { return true; }
    int fromRoot(int value) const { return value; }
    bool stopRequested() { return recorder.stopRequested(); }
    void prepare(int size) { benchmark.prepare(size); }
    void release() { benchmark.release(); }
    void warmSerial() {
        benchmark.resetRun();
        benchmark.runSerial();
    }
    TimedRun serialRun() {
        benchmark.resetRun();
        return timedRun(timer, [&] {
            benchmark.runSerial();
            return 1;
        });
    }
    void afterSerial() {}
    void warmCell(int nbThreads) {
        benchmark.resetRun();
        benchmark.runParallel(nbThreads);
        benchmark.beginCell(nbThreads);
    }
    TimedRun cellRun(int nbThreads) {
        benchmark.resetRun();
        return timedRun(timer, [&] { return benchmark.runParallel(nbThreads); });
    }
    void afterCell() {}
    void finishCell(int size, int nbThreads, double serialTime, double medianTime, bool runsTaken) {
        benchmark.finishCell(Cell{nbThreads, size, medianTime,
                                  deriveFigures(serialTime, medianTime, nbThreads), runsTaken});
    }

private:
    Benchmark& benchmark;
    Timer& timer;
    Recorder& recorder;
};

// Every measurement of a size in rounds, one run of each a round, until each
// holds its first runs and has settled (or holds cap runs): a spell of noise
// touches every measurement a little rather than one wholly, and a cell's runs
// stand beside the serial runs they are divided into. Each timed run follows
// an untimed one of the same kind: the team before it was another size, and
// its idle threads still spin, or its caches hold the data where another
// placement left it. Files the size's runs and finishes its cells; returns
// false when the recorder asked it to stop.
template <typename Benchmark, typename Timer, typename Recorder>
bool measureSizeInRounds(Benchmark& benchmark, Timer& timer, Recorder& recorder, const Study& study,
                         int size, CellRuns& serialRuns, std::vector<CellRuns>& cellRuns) {
    const auto nbFirst = static_cast<std::size_t>(study.nbRuns);
    const std::size_t cap = runCap(study);
    const SettlingRule& rule = study.settling;
    const auto reset = [&] { benchmark.resetRun(); };
    benchmark.resetRun();
    benchmark.runSerial();
    for (const int nbThreads : study.teamSizes) {
        benchmark.resetRun();
        benchmark.runParallel(nbThreads);
        benchmark.beginCell(nbThreads);
    }
    cellRuns.assign(study.teamSizes.size(), CellRuns{});
    serialRuns.reserve(cap);
    for (CellRuns& runs : cellRuns) runs.reserve(cap);
    const auto wantsRun = [&](const CellRuns& runs, int nbThreads) {
        if (runs.size() < nbFirst) return true;
        if (runs.size() >= cap) return false;
        if (!hasSettled(runs, rule)) return true;
        return nbThreads != serialMeasurement && study.nbProcessors > 0 && rule.precision > 0 &&
               medianSeconds(serialRuns) / medianSeconds(runs) >
                   beyondTheIdeal * idealSpeedUp(nbThreads, study.nbProcessors);
    };
    for (bool more = true; more;) {
        more = false;
        if (wantsRun(serialRuns, serialMeasurement)) {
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
    const double serialTime = medianSeconds(serialRuns);
    for (std::size_t t = 0; t < study.teamSizes.size(); ++t) {
        const int nbThreads = study.teamSizes[t];
        const double medianTime = medianSeconds(cellRuns[t]);
        benchmark.finishCell(
            Cell{nbThreads, size, medianTime, deriveFigures(serialTime, medianTime, nbThreads)});
        recorder.parallelRuns(size, nbThreads, cellRuns[t], 0);
    }
    return true;
}

// Returns false when the recorder asked it to stop before the end.
template <typename Benchmark, typename Timer, typename Recorder>
bool runSweep(Benchmark& benchmark, Timer& timer, Recorder& recorder, const Study& study) {
    OneProcessWorld<Benchmark, Timer, Recorder> world(benchmark, timer, recorder);
    SettlingLoop<OneProcessWorld<Benchmark, Timer, Recorder>, Recorder> loop(world, recorder,
                                                                             study);
    if (!study.inRounds) return loop.run();
    for (const int size : study.sizes) {
        if (recorder.stopRequested()) return false;
        benchmark.prepare(size);
        CellRuns serialRuns;
        std::vector<CellRuns> cellRuns;
        if (!measureSizeInRounds(benchmark, timer, recorder, study, size, serialRuns, cellRuns))
            return false;
        loop.keepSize(size, serialRuns, cellRuns);
        benchmark.release();
    }
    return loop.revisit();
}

template <typename Benchmark, typename Timer, typename Recorder>
bool runSweep(Benchmark& benchmark, Timer& timer, Recorder& recorder) {
    return runSweep(benchmark, timer, recorder, designStudy());
}
