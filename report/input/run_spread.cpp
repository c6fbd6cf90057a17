/*
 * Counts the runs that lie far from a measurement's central time and judges from that count
 * whether the measurement was disturbed.
 */
#include "report/input/run_spread.h"

#include <cmath>

int nbFarFrom(const std::vector<double>& seconds, double centralTime) {
    int nbFar = 0;
    for (const double runSeconds : seconds)
        if (std::fabs(runSeconds - centralTime) > farFromCentre * centralTime) ++nbFar;
    return nbFar;
}

bool isDisturbed(const RunSpread& spread) {
    // Both limits must be met: five runs need two far ones, while twenty need eight (0.4 * 20).
    return spread.nbFarFromCentre >= nbFarForDisturbed &&
           spread.nbFarFromCentre >= shareFarForDisturbed * spread.nbRuns;
}
