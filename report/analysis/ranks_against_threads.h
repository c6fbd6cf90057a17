#pragma once

#include <vector>

#include "report/input/rank_tables.h"

// R ranks of one thread beside one rank of R threads, at one size: the same
// number of threads, spread over processes or kept in one.
struct RanksAgainstThreads {
    int size;
    int nbWorkers;  // R
    double rankSpeedUp;
    double threadSpeedUp;
};

// Every such pair the study measured at `size`, by R; R = 1 is no comparison.
std::vector<RanksAgainstThreads> ranksAgainstThreads(const RankResults& results, int size);
