/*
 * Forms one cell's figures: 8 s serial against 2 s on 2 ranks of 4 threads gives speed-up 4,
 * efficacity 0.5.
 */
#include "mpi/rank_sweep.h"

RankCell rankCellOf(int nbRanks, int nbThreads, int size, double serialTime, double medianTime) {
    const float speedUp = static_cast<float>(serialTime / medianTime);
    const auto nbWorkers = static_cast<float>(nbRanks) * static_cast<float>(nbThreads);
    return RankCell{nbRanks, nbThreads,          size, medianTime, static_cast<float>(medianTime),
                    speedUp, speedUp / nbWorkers};
}
