#pragma once

#include <cstddef>
#include <vector>

#include "harness/process_cpu_time.h"
#include "harness/timed_run.h"

// The sweep shared by both benchmarks: for each size of a study, its timed
// serial runs, then for each team size its timed parallel runs, each side
// summarised by the median of its runs. omp-speedup's study is the design's
// (sizes 100000..1000000, teams 2..9, five runs); omp-speedup-sweep's is the
// user's. A benchmark supplies what differs:
//   prepare(size)              untimed set-up of the data for one size
//   resetRun()                 untimed reset before every run
//   beginCell()                untimed reset of a team size's accumulators
//   runSerial()                the serial work, timed
//   runParallel(nbThreads)     the parallel work and its post-step, timed;
//                              returns the team size the runtime granted
//   finishCell(cell)           store one measured (size, team size) cell
//   release()                  untimed clean-up at the end of one size
//
// A recorder takes every timed interval as it was measured, outside the
// intervals themselves, and says between runs whether to stop:
//   serialRuns(size, runs)                the serial runs of one size
//   parallelRuns(size, nbThreads, runs)   the runs of one cell
//   stopRequested()                       true to end the sweep now
// A sweep that stops drops the runs of the measurement it was in: what was
// recorded and stored is whole measurements only.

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

// What one sweep measures: sizes and team sizes in the order given, each
// measured nbRuns times. Sizes and teams are at least 1, nbRuns at least 1.
struct Study {
    std::vector<int> sizes;
    std::vector<int> teamSizes;
    int nbRuns = 1;
};

// The design's study, which omp-speedup runs and omp-speedup-sweep defaults to
// for its sizes and runs.
Study designStudy();

using CellRuns = std::vector<TimedRun>;

struct Cell {
    int nbThreads;
    int size;
    double medianTime;  // before narrowing, for the console
    CellFigures figures;
};

// The row's figures from the serial time and the parallel time. The quotient
// is formed in double precision and narrowed; the efficacities are worked out
// in single precision from the narrowed speed-up.
CellFigures deriveFigures(double serialTime, double parallelTime, int nbThreads);

// The median of a cell's runs, the figure both sides of a speed-up stand on.
double medianSeconds(const CellRuns& runs);

// The smallest team the runtime formed in any of a measurement's runs.
int smallestGrantedThreads(const CellRuns& runs);

// One timed run: the processor time is read just outside the interval, so
// that its reading costs the interval nothing.
template <typename Timer, typename Work>
TimedRun timedRun(Timer& timer, Work&& work) {
    TimedRun run{};
    const double cpuBefore = processCpuSeconds();
    timer.start();
    run.grantedThreads = work();
    run.seconds = timer.elapsed();
    const double cpuAfter = processCpuSeconds();
    run.cpuSeconds = cpuBefore < 0.0 || cpuAfter < 0.0 ? -1.0 : cpuAfter - cpuBefore;
    return run;
}

// Returns false when the recorder asked it to stop before the end.
template <typename Benchmark, typename Timer, typename Recorder>
bool runSweep(Benchmark& benchmark, Timer& timer, Recorder& recorder, const Study& study) {
    const auto nbRuns = static_cast<std::size_t>(study.nbRuns);
    for (const int size : study.sizes) {
        if (recorder.stopRequested()) return false;
        benchmark.prepare(size);

        // An untimed pass first, so the timed serial runs do not pay for cold
        // code, cold caches and first-touch page faults.
        benchmark.resetRun();
        benchmark.runSerial();

        CellRuns serialRuns(nbRuns);
        for (TimedRun& run : serialRuns) {
            if (recorder.stopRequested()) return false;
            benchmark.resetRun();
            run = timedRun(timer, [&] {
                benchmark.runSerial();
                return 1;
            });
        }
        const double serialTime = medianSeconds(serialRuns);
        recorder.serialRuns(size, serialRuns);

        for (const int nbThreads : study.teamSizes) {
            if (recorder.stopRequested()) return false;
            // An untimed run at this team size first: the runtime creates the
            // threads of a new team size lazily, and that cost is not the loop's.
            benchmark.resetRun();
            benchmark.runParallel(nbThreads);

            benchmark.beginCell();
            CellRuns runs(nbRuns);
            for (TimedRun& run : runs) {
                if (recorder.stopRequested()) return false;
                benchmark.resetRun();
                run = timedRun(timer, [&] { return benchmark.runParallel(nbThreads); });
            }
            const double medianTime = medianSeconds(runs);
            benchmark.finishCell(Cell{nbThreads, size, medianTime,
                                      deriveFigures(serialTime, medianTime, nbThreads)});
            recorder.parallelRuns(size, nbThreads, runs);
        }
        benchmark.release();
    }
    return true;
}

template <typename Benchmark, typename Timer, typename Recorder>
bool runSweep(Benchmark& benchmark, Timer& timer, Recorder& recorder) {
    return runSweep(benchmark, timer, recorder, designStudy());
}
