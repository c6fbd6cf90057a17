#pragma once

#include <ostream>
#include <string>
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

// The text of the rank studies: the notes on files set aside or not measured,
// then per benchmark the spread of its runs, a table per size of ranks,
// threads, their product, speed-up and efficacity, with the rows whose runs
// (or serial runs) are disturbed marked and said why, and the line that sets
// R ranks beside R threads.
void writeRankSummary(std::ostream& out, const std::vector<RankResults>& studies,
                      const std::vector<std::string>& notes = {});
