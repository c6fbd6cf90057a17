#pragma once

#include <set>

#include "benchmarks/sweep.h"

// Puts every timed interval of one benchmark on record in out_runs.csv, and
// warns on standard error, once per team size, when the runtime formed a
// smaller team than the sweep asked for: that row's speed-up then describes
// fewer threads than its nbThreads says.
class RunRecorder {
public:
    // The warnings name the program that measures.
    explicit RunRecorder(const char* benchmarkName, const char* programName = "omp-speedup")
        : benchmarkName(benchmarkName), programName(programName) {}

    void serialRuns(int size, const CellRuns& runs);
    void parallelRuns(int size, int nbThreads, const CellRuns& runs);

private:
    const char* benchmarkName;
    const char* programName;
    std::set<int> warnedTeamSizes;
};
