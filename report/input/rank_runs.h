#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "harness/result_formats.h"

// One timed interval from out_mpi_runs.csv. The serial runs are 1 rank with
// nbThreads mpiRunsFileSerialThreads (0); every other row is a team of
// nbThreads on each of nbRanks ranks.
struct RecordedRankRun {
    std::string benchmark;  // "vector" or "pi"
    int nbRanks;
    int size;
    int nbThreads;
    int run;  // 1, 2, ... within its measurement
    double seconds;
    int grantedThreads;  // the smallest team a rank's runtime formed
    std::string runId;   // the omp-speedup-mpi run that measured it
    int line;

    bool serial() const { return nbThreads == mpiRunsFileSerialThreads; }
};

struct RecordedRankRuns {
    std::filesystem::path file;
    std::vector<RecordedRankRun> runs;  // in the order of the file
};

// Reads and checks DIR/out_mpi_runs.csv; nothing when there is no such file.
// Throws InputError when it is there but broken or cannot be read. The runs of
// one measurement (benchmark, ranks, size and team of one run) must be
// numbered 1, 2, ... in the order of the file, as omp-speedup-mpi writes them;
// a later run appended with --append starts its own numbering.
std::optional<RecordedRankRuns> readRankRuns(const std::filesystem::path& directory);
