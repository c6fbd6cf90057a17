#pragma once

#include <string>
#include <vector>

#include "report/input/recorded_conditions.h"
#include "report/input/result_tables.h"

// The notes under a benchmark's figures, each "note: ...": teams the runtime
// formed smaller than asked, speed-ups beyond the team size or, for bound
// threads, beyond the ideal. The summary prints them, the page shows them.
std::vector<std::string> benchmarkNotes(const BenchmarkResults& results, const Machine& machine);
