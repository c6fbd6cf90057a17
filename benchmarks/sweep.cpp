/*
 * Builds the study's grid of sizes and teams, and does the arithmetic on a cell's runs: medians,
 * speed-up figures and the tests that tell when measuring may end. fixedStudy takes designStudy's
 * grid and adds a settling rule, which hasSettled and runCap then read. A precision of 0 or less
 * turns settling off.
 */
#include "benchmarks/sweep.h"

#include <algorithm>
#include <vector>

#include "harness/median.h"
#include "harness/median_interval.h"

Study designStudy() {
    Study study{{}, {}, nbRepetitions, {}};
    for (int size = firstSize; size <= lastSize; size += sizeStep) study.sizes.push_back(size);
    // The bound is exclusive, unlike that of the sizes: the largest team has maxThreads - 1
    // threads.
    for (int nbThreads = firstTeamSize; nbThreads < maxThreads; ++nbThreads)
        study.teamSizes.push_back(nbThreads);
    return study;
}

Study fixedStudy(int maxRuns, int nbProcessors) {
    Study study = designStudy();
    study.settling = SettlingRule{fixedStudyPrecision, maxRuns, false};
    study.inRounds = true;
    study.nbProcessors = nbProcessors;
    return study;
}

CellFigures deriveFigures(double serialTime, double parallelTime, int nbThreads) {
    // Divided in double and narrowed once. A serial 2.0 s against 0.5 s on 8 threads gives a
    // speed-up of 4, and 4 / 8 = 0.5 per thread.
    const float speedUp = static_cast<float>(serialTime / parallelTime);
    return CellFigures{static_cast<float>(parallelTime), speedUp,
                       speedUp / static_cast<float>(nbThreads), speedUp / realEfficacityDivisor};
}

double medianSeconds(const CellRuns& runs) {
    std::vector<double> seconds;
    seconds.reserve(runs.size());
    for (const TimedRun& run : runs) seconds.push_back(run.seconds);
    return median(seconds);
}

int smallestGrantedThreads(const CellRuns& runs) {
    // runs must hold at least one run, as front() is undefined on an empty vector.
    int smallest = runs.front().grantedThreads;
    for (const TimedRun& run : runs) smallest = std::min(smallest, run.grantedThreads);
    return smallest;
}

MedianInterval secondsInterval(const CellRuns& runs) {
    std::vector<double> seconds;
    seconds.reserve(runs.size());
    for (const TimedRun& run : runs) seconds.push_back(run.seconds);
    return medianIntervalOf(seconds);
}

bool hasSettled(const CellRuns& runs, const SettlingRule& rule) {
    if (rule.precision <= 0) return true;
    if (runs.size() < static_cast<std::size_t>(fewestRunsToSettle)) return false;
    return secondsInterval(runs).relativeHalfWidth() <= rule.precision;
}

std::size_t runCap(const Study& study) {
    // The cap never falls below nbRuns: with settling on, nbRuns 10 and maxRuns 5 still allow 10
    // runs.
    const int cap = study.settling.precision > 0 ? std::max(study.nbRuns, study.settling.maxRuns)
                                                 : study.nbRuns;
    return static_cast<std::size_t>(cap);
}
