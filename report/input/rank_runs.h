#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "harness/result_formats.h"
#include "report/input/rank_tables.h"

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

// Whether `recorded` holds any run of the benchmark ("vector" or "pi").
bool holdsRunsOf(const RecordedRankRuns& recorded, const std::string& benchmark);

// Gives each row of `results` the spread of its runs and of the serial runs
// of its size, from the run that measured it last (a rank count run again
// with --append replaces its rows, as the reader keeps the later row). A row
// without runs gets none.
void attachRankRuns(RankResults& results, const RecordedRankRuns& recorded);
