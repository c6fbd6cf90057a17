#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

// One row of out_vector.csv or out_pi.csv, as far as the report needs it.
struct Measurement {
    int nbThreads;
    int size;
    double executionTime;  // seconds, median of the parallel runs (mean in older files)
    double speedUp;
    int line;  // where it stands in its file
};

// A run this far from its cell's central time, as a share of it, is far off:
// two such runs of five mean the machine was busy, whatever the median says
// (for other counts, see the disturbed rule in report/analysis/limit_model.h).
inline constexpr double farFromCentre = 0.25;

// The timed runs behind one measurement (or behind the serial time of one
// size), from out_runs.csv.
struct RunSpread {
    double fastest = 0;  // seconds
    double slowest = 0;
    double centralTime = 0;  // what the result file stands on: the runs' median or mean
    int nbRuns = 0;
    int fewestGranted = 0;  // smallest team the run time actually formed
    int firstLine = 0;
    int nbFarFromCentre = 0;  // runs more than a quarter away from centralTime
    // The median's distribution-free interval over the runs (ranks from the
    // binomial(n, 1/2)) and its coverage, 0 to 1: none for a single run.
    double intervalLower = 0;
    double intervalUpper = 0;
    double coverage = 0;
    // Runs during which the system gave a processor of this process to
    // another thread or process (involuntary context switches above 0).
    int nbSwitched = 0;
};

struct BenchmarkResults {
    std::string name;       // "vector" or "pi", as in out_runs.csv and the chart file names
    std::string title;      // in words, for headings
    std::string sizeWords;  // what the size counts, for axis labels
    std::filesystem::path file;
    std::vector<Measurement> measurements;          // by size, then by team size
    std::map<std::pair<int, int>, RunSpread> runs;  // by (size, nbThreads)
    std::map<int, RunSpread> serialRuns;            // by size
    // Files written before the benchmark took medians hold one serial run per
    // size, and their rows are the means of their runs.
    bool writtenWithMeans = false;
    // A size whose serial runs are in out_runs.csv but none of its rows: the
    // run ended between the two. 0 when there is none.
    int sizeWithoutRows = 0;

    std::vector<int> sizes() const;
    std::vector<int> teamSizes() const;
};

// Read and check DIR/out_vector.csv or DIR/out_pi.csv. Throws InputError on
// the first thing that is not what the benchmark writes.
BenchmarkResults readVectorResults(const std::filesystem::path& directory);
BenchmarkResults readPiResults(const std::filesystem::path& directory);
