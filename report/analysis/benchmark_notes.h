#pragma once

#include <string>
#include <vector>

#include "report/input/result_tables.h"

// The notes under a benchmark's figures, each "note: ...": what it is, and
// teams the runtime formed smaller than asked. The summary prints them, the
// page shows them, each followed by the benchmark's faultLines
// (report/analysis/cell_faults.h).
std::vector<std::string> benchmarkNotes(const BenchmarkResults& results);
