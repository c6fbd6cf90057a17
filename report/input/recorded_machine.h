#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

    // Threads were left where the system put them: the file says so.
    bool unbound() const { return binding && *binding == "false"; }
};

// Reads DIR/out_environment.txt; nothing when there is no such file, since
// older runs did not write it. Throws InputError when it is there but cannot
// be read or is broken: a line that is not "name: value", no "processors
// available" line or two of them, a count that is not a whole number of at
// least 1, two "run id" lines.
std::optional<Machine> readRecordedMachine(const std::filesystem::path& directory);

// Whether DIR/out_environment.txt holds blocks separated by empty lines: a
// rank study's, which adds a block per run, and never the record of one run.
// Throws InputError when it is there but cannot be read.
bool holdsSeveralRuns(const std::filesystem::path& directory);
