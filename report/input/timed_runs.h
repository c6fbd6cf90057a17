#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "report/input/result_tables.h"

// One timed interval from out_runs.csv. nbThreads runsFileSerialThreads (1)
// is the serial run.
struct RecordedRun {
    std::string benchmark;
    int size;
    int nbThreads;
    int run;
    double seconds;
    int grantedThreads;
    int line;
    std::string runId;  // empty in files written before runs carried one
    // Involuntary context switches around the run; -1 where not counted, or
    // in files written before runs carried the count.
    long long involuntarySwitches = -1;
    // The processor time of the measured process in the run, every thread's;
    // negative where not kept, or in files written before runs carried it.
    double processorSeconds = -1;
};

struct RecordedRuns {
    std::filesystem::path file;
    bool namesItsRuns = false;  // rows carry their run's identifier
    std::vector<RecordedRun> runs;
};

// Reads and checks DIR/out_runs.csv; nothing when there is no such file, since
// older runs did not write it. Throws InputError when it is there but broken
// or cannot be read.
std::optional<RecordedRuns> readTimedRuns(const std::filesystem::path& directory);

// Gives each measurement of `results` the spread of its runs. Every run must
// belong to a measurement of the file, and the runs' median must be the time
// the file gives: otherwise the two files come from different runs, and the
// error says so. Serial runs of a size after the file's last one are where a
// run was cut short, not an error. Files written before medians (one serial
// run per size) are checked against the mean of the runs, as they were written.
void attachRuns(BenchmarkResults& results, const std::vector<RecordedRun>& runs,
                const std::filesystem::path& runsFile);
