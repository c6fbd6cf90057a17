#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "report/input/run_spread.h"

// One row of out_mpi_vector.csv or out_mpi_pi.csv, as far as the report
// needs it: a team of nbThreads on each of nbRanks processes.
struct RankMeasurement {
    int nbRanks;
    int nbThreads;
    int size;
    double executionTime;  // seconds
    double speedUp;        // against one process running the whole size alone
    int line;              // where it stands in its file

    int totalThreads() const { return nbRanks * nbThreads; }
};

struct RankResults {
    std::string name;   // "vector" or "pi", as in the chart file names after "mpi_"
    std::string title;  // in words, for headings
    std::filesystem::path file;
    // By size, then ranks, then threads; of a measurement filed twice (the same
    // rank count run twice into the same files), the later row only.
    std::vector<RankMeasurement> measurements;
    int nbReplaced = 0;         // rows that a later row of the same measurement replaced
    int firstRepeatedLine = 0;  // the first row that replaced an earlier one
    int firstReplacedLine = 0;  // the row it replaced
    // From out_mpi_runs.csv (empty path: none), by (size, nbRanks, nbThreads):
    // the runs of each row and the serial runs its speed-up stands on, both
    // of the run that wrote the row.
    std::filesystem::path runsFile;
    std::map<std::tuple<int, int, int>, RunSpread> runs;
    std::map<std::tuple<int, int, int>, RunSpread> serialRuns;

    std::vector<int> sizes() const;
    std::vector<int> rankCounts() const;
};

// Read and check DIR/out_mpi_vector.csv or DIR/out_mpi_pi.csv. Throws
// InputError on the first thing that is not what omp-speedup-mpi writes.
RankResults readMpiVectorResults(const std::filesystem::path& directory);
RankResults readMpiPiResults(const std::filesystem::path& directory);
