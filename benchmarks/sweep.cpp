#include "benchmarks/sweep.h"

#include <algorithm>
#include <vector>

#include "harness/median.h"

Study designStudy() {
    Study study{{}, {}, nbRepetitions};
    for (int size = firstSize; size <= lastSize; size += sizeStep) study.sizes.push_back(size);
    for (int nbThreads = firstTeamSize; nbThreads < maxThreads; ++nbThreads)
        study.teamSizes.push_back(nbThreads);
    return study;
}

CellFigures deriveFigures(double serialTime, double parallelTime, int nbThreads) {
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
    int smallest = runs.front().grantedThreads;
    for (const TimedRun& run : runs) smallest = std::min(smallest, run.grantedThreads);
    return smallest;
}
