#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "report/input/run_spread.h"

// One row of out_vector.csv or out_pi.csv, as far as the report needs it.
struct Measurement {
    int nbThreads;
    int size;
    double executionTime;  // seconds, median of the parallel runs (mean in older files)
    double speedUp;
    int line;  // where it stands in its file
};

struct BenchmarkResults {
    std::string name;       // "vector", "pi" or a kernel's, as in out_runs.csv and the chart files
    std::string title;      // in words, for headings
    std::string sizeWords;  // what the size counts, for axis labels
    std::filesystem::path file;
    // A kernel of one's own (out_<name>.csv): the limits measured for the
    // project's two loops (fork/join, bandwidth, caches) say nothing of it.
    bool ownKernel = false;
    // A kernel of one's own whose record says that its team splits the loop
    // in equal static blocks, as the project's two loops do.
    bool declaresStaticBlocks = false;
    // A user's program measured as whole processes (omp-speedup-sweep
    // --command): the command as recorded. Every run holds the process's
    // start and end, so a team may lose to the serial run for that alone.
    std::string command;
    std::vector<Measurement> measurements;          // by size, then by team size
    std::map<std::pair<int, int>, RunSpread> runs;  // by (size, nbThreads)
    std::map<int, RunSpread> serialRuns;            // by size
    // Files written before the benchmark took medians hold one serial run per
    // size, and their rows are the means of their runs.
    bool writtenWithMeans = false;
    // A size whose serial runs are in out_runs.csv but none of its rows: the
    // run ended between the two. 0 when there is none.
    int sizeWithoutRows = 0;
    // The file's last row when out_runs.csv holds runs of the benchmark but
    // none of that row's: the run ended after writing the row, before its runs.
    std::optional<Measurement> lastRowWithoutRuns;

    std::vector<int> sizes() const;
    std::vector<int> teamSizes() const;
    // Only for equal static blocks is a bound team held to p / ceil(p / P);
    // otherwise to min(p, P).
    bool staticBlocks() const { return !ownKernel || declaresStaticBlocks; }
};

// Read and check DIR/out_vector.csv or DIR/out_pi.csv. Throws InputError on
// the first thing that is not what the benchmark writes.
BenchmarkResults readVectorResults(const std::filesystem::path& directory);
BenchmarkResults readPiResults(const std::filesystem::path& directory);
// DIR/out_<name>.csv of a kernel registered in a sweep program, in the vector
// file's layout.
BenchmarkResults readKernelResults(const std::filesystem::path& directory, const std::string& name);
