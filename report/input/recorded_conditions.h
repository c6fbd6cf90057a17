#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "harness/run_conditions.h"

// out_environment.txt read back whole, into the value its writer showed.
//
// Every line is "name: value". A block needs one "processors available" line
// with a whole number of at least 1; every other fact may be missing (older
// runs wrote fewer, and none wrote the study). Throws InputError naming the
// file and the line: a line that is not "name: value", no "processors
// available" line, a fact given twice (only "omp variable" may repeat), an
// empty run id, a cache, a number or a study line that is not as the writer
// writes it, a study without all four of its lines, a "precision" line
// without its "max runs" line or the reverse (older files and studies that do
// not settle have neither). Names the writer does not use are passed over.

// One block, whose first line is line `firstLine` of the file `fileName`.
RunConditions runConditionsIn(const std::vector<std::string>& lines, const std::string& fileName,
                              int firstLine = 1);

// The conditions of one run; nothing when there is no such file, since older
// runs did not write it. A blank line is a line that is not "name: value".
std::optional<RunConditions> readRunConditions(const std::filesystem::path& file);

// omp-speedup-mpi's file, with a block per run separated by blank lines, each
// the whole record of its run: the first run's first. Nothing when there is
// no such file.
std::optional<std::vector<RunConditions>> readRunConditionsBlocks(
    const std::filesystem::path& file);

// The blocks of lines already read from `fileName`, as readRunConditionsBlocks
// reads them.
std::vector<RunConditions> runConditionsBlocksIn(const std::vector<std::string>& lines,
                                                 const std::string& fileName);

// The sizes and teams of a study read back, expanded.
std::vector<int> studiedSizes(const StudyConditions& study);
std::vector<int> studiedTeamSizes(const StudyConditions& study);

// The machine the results were measured on, as far as the report knows it.
struct Machine {
    int nbProcessors = 0;
    // Where the count comes from; nothing when it was counted on the machine
    // the report runs on, which need not be the one that measured.
    std::optional<std::filesystem::path> environmentFile;
    // The processor model and cache lines of that file, as "name: value".
    std::vector<std::string> details;
    // The identifier of the run that wrote the file; older runs wrote none.
    std::optional<std::string> runId;
    // Why the count comes from this machine, when it does.
    std::string countedBecause = "no out_environment.txt";
    // The binding the runtime applied ("false", "true", "close"...); nothing
    // when no file says.
    std::optional<std::string> binding;
    // Everything the file records; nothing when there is no file.
    std::optional<RunConditions> conditions;

    // Threads were left where the system put them: the file says so.
    bool unbound() const { return binding && *binding == "false"; }
    // Threads were bound to processors: the file says so.
    bool bound() const { return binding && *binding != "false"; }
    // The recorded caches whose size the system gave.
    std::vector<CacheLevel> sizedCaches() const;
};

// The machine of DIR/out_environment.txt, a one-run file; nothing when there
// is no such file. Throws InputError as readRunConditions does.
std::optional<Machine> readRecordedMachine(const std::filesystem::path& directory);

// The machine of one run's conditions, read from `file`.
Machine recordedMachineOf(RunConditions conditions, const std::filesystem::path& file);

// Whether DIR/out_environment.txt holds blocks separated by empty lines: a
// rank study's, which adds a block per run, and never the record of one run.
// Throws InputError when it is there but cannot be read.
bool holdsSeveralRuns(const std::filesystem::path& directory);
