#include "benchmarks/sweep.h"

#include <vector>

#include "harness/median.h"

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
