#pragma once

#include <string>
#include <vector>

// A comma-separated result file as its writer prints it and the report reads
// it: the writer prints header() as the first line; the readers find each
// column by its name in the file's own header, so a file keeps being read
// whatever the order of its columns. Columns are only ever appended: a column
// that an older layout lacks reads as not recorded in files of that layout,
// and columns a newer writer appended after ours are passed over.
struct CsvFileFormat {
    const char* fileName;
    std::vector<std::string> columns;  // in the order of the fields of a row
    // Layouts that earlier versions wrote and the report still reads.
    std::vector<std::vector<std::string>> olderColumns;

    // The first line of the file, without its line end.
    std::string header() const;
    // Every header a reader accepts, the current one first, then the older
    // ones in the order of olderColumns.
    std::vector<std::string> readableHeaders() const;
    bool hasColumn(const std::string& column) const;
    // A column of the current layout and of every older one: a file without
    // it was not written by any version.
    bool inEveryLayout(const std::string& column) const;
};

// The single-process sweep (omp-speedup, omp-speedup-sweep): a row per size and
// team size. Rows written before the sweep took medians have the same layout.
inline const CsvFileFormat vectorFileFormat{
    "out_vector.csv",
    {"nbThreads", "size", "executionTime", "speedUp", "efficacity", "realEfficacity"},
    {}};
inline const CsvFileFormat piFileFormat{
    "out_pi.csv",
    {"nbThreads", "nbPas", "executionTime", "speedUp", "efficacity", "realEfficacity", "pi"},
    {}};

// Every timed interval of the sweep, with the involuntary context switches
// around it (-1 where the system does not count them) and the processor time
// of every thread of the measured process in it, a command's own for a
// command (-1 where the system does not keep it finely). Files written before
// runs carried the processor time end at involuntarySwitches, files written
// before they carried that count at runId; files written before rows named
// their run have no runId either.
inline const CsvFileFormat runsFileFormat{
    "out_runs.csv",
    {"benchmark", "size", "nbThreads", "run", "seconds", "grantedThreads", "runId",
     "involuntarySwitches", "processorSeconds"},
    {{"benchmark", "size", "nbThreads", "run", "seconds", "grantedThreads", "runId",
      "involuntarySwitches"},
     {"benchmark", "size", "nbThreads", "run", "seconds", "grantedThreads", "runId"},
     {"benchmark", "size", "nbThreads", "run", "seconds", "grantedThreads"}}};

// What omp-speedup-limits measured. Each quantity has its unit.
inline const CsvFileFormat limitsFileFormat{
    "out_limits.csv",
    {"quantity", "nbThreads", "size", "median", "lowest", "highest", "unit", "grantedThreads"},
    {}};
inline constexpr const char* cacheQuantityPrefix = "cacheL";  // "cacheL2": KiB
inline constexpr const char* forkJoinLoopQuantity = "forkJoinLoop";
inline constexpr const char* forkJoinReductionQuantity = "forkJoinReduction";
inline constexpr const char* bandwidthQuantity = "bandwidth";
inline constexpr const char* cacheSizeUnit = "KiB";
inline constexpr const char* forkJoinUnit = "us";
inline constexpr const char* bandwidthUnit = "GB/s";

// The rank study (omp-speedup-mpi): a team of nbThreads on each of the ranks.
inline const CsvFileFormat mpiVectorFileFormat{
    "out_mpi_vector.csv",
    {"ranks", "nbThreads", "size", "executionTime", "speedUp", "efficacity"},
    {}};
inline const CsvFileFormat mpiPiFileFormat{
    "out_mpi_pi.csv",
    {"ranks", "nbThreads", "nbPas", "executionTime", "speedUp", "efficacity", "pi"},
    {}};
inline const CsvFileFormat mpiRunsFileFormat{
    "out_mpi_runs.csv",
    {"benchmark", "ranks", "size", "nbThreads", "run", "seconds", "grantedThreads", "runId"},
    {}};

// The nbThreads that files the serial runs, which each record chose apart and
// users' scripts read by position. out_runs.csv files them as a team of one,
// beside the teams of the sweep, which starts at two.
inline constexpr int runsFileSerialThreads = 1;
// out_mpi_runs.csv measures a team of one in its own right: the serial runs
// are 1 rank with no team.
inline constexpr int mpiRunsFileSerialThreads = 0;
// The measurements a study hands its watcher, and their names in the JSON
// file ("/serial" in place of "/threads:N").
inline constexpr int watchedSerialThreads = 0;

// Where the threads of a settings study's team ran and which iterations each
// took: a row per thread of one untimed run of a benchmark's loop at one size
// and team, in the directory of the setting it ran under. processors and
// allowedProcessors are lists of processor numbers separated by blanks ("0
// 1"), empty where the system does not say; place is -1 for a thread bound
// to no place, firstIteration -1 for one that ran no iteration.
inline const CsvFileFormat placementFileFormat{
    "out_placement.csv",
    {"benchmark", "size", "nbThreads", "grantedThreads", "thread", "iterations", "ranges",
     "firstIteration", "place", "processors", "allowedProcessors"},
    {}};

// How a settings study's teams waited while their master worked alone: a row
// per team, from one untimed gap in the directory of the setting it ran
// under. processorSeconds is -1 where the system does not keep it finely.
inline const CsvFileFormat waitsFileFormat{
    "out_waits.csv", {"nbThreads", "grantedThreads", "idleSeconds", "processorSeconds"}, {}};
