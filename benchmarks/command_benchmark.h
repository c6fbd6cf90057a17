#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "benchmarks/study_watcher.h"
#include "benchmarks/sweep.h"

// A user's program measured whole: each run is one process, from its start
// to its end, with OMP_NUM_THREADS=1 for the serial runs and the team's size
// for the parallel ones.
struct CommandStudyPlan {
    std::string text;                // as the user gave it, for messages and the record
    std::vector<std::string> words;  // the program and its arguments, {size} where the size goes
    bool shell = false;              // words run /bin/sh -c on the text
    std::string name;                // out_<name>.csv, and the benchmark of out_runs.csv
    std::string outputFile;          // where the command's output goes; "" discards it
    double timeoutSeconds = 0;       // per run; 0 for none
    std::string workingDirectory;    // where it runs: where the study was started
};

// The file of the command's rows.
std::string commandFileName(const CommandStudyPlan& plan);

// A run that did not end with status 0: the message names the command, the
// team, the size and how it ended.
class CommandFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Ctrl-C came while the command ran: it was ended.
class CommandInterrupted : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs the study of the command: appends one row per (size, team) to
// out_<name>.csv, whose header must exist, in the vector file's layout, and
// every timed run to out_runs.csv. False when the watcher stopped it between
// runs. Throws CommandFailed, CommandInterrupted, CommandStartError (harness/
// command_process.h) and OutputError; the rows already written stay whole.
bool runCommandBenchmark(const CommandStudyPlan& plan, const Study& study, const char* programName,
                         StudyWatcher* watcher);
