#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "report/input/rank_tables.h"

// The text of the rank studies: the notes on files set aside or not measured,
// then per benchmark the spread of its runs, a table per size of ranks,
// threads, their product, speed-up and efficacity (each with the interval of
// its median where the runs are on record), with the rows whose runs
// (or serial runs) are disturbed marked and said why, and the line that sets
// R ranks beside R threads.
void writeRankSummary(std::ostream& out, const std::vector<RankResults>& studies,
                      const std::vector<std::string>& notes = {});
