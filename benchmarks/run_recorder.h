#pragma once

#include <set>

#include "benchmarks/sweep.h"

// Puts every timed interval of one benchmark on record in out_runs.csv, and
// warns on standard error, once per team size, when the runtime formed a
// smaller team than the sweep asked for: that row's speed-up then describes
// fewer threads than its nbThreads says.
class RunRecorder {
public:
    explicit RunRecorder(const char* benchmarkName) : benchmarkName(benchmarkName) {}

    void serialRuns(int size, const CellRuns& runs);
    void parallelRuns(int size, int nbThreads, const CellRuns& runs);

private:
    const char* benchmarkName;
    std::set<int> warnedTeamSizes;
};
