#pragma once

#include <cstddef>
#include <string>

#include "benchmarks/run_recorder.h"
#include "benchmarks/study_watcher.h"
#include "benchmarks/sweep.h"

// The root's record of a rank study's timed intervals: every run in
// out_mpi_runs.csv, a warning once per team size when some rank's runtime
// formed a smaller team than asked, a team whose runs waited for a processor
// named as stalled while the study runs, and each measurement to the watcher
// (progress line, JSON file) as "vector/ranks:2".
class RankRecorder {
public:
    RankRecorder(const char* benchmarkName, int nbRanks, const char* programName,
                 StudyWatcher* watcher);

    // runs: all of the measurement's runs, of which the first nbFiled are on
    // record already (a revisit files its own, numbered on from there).
    void serialRuns(int size, const CellRuns& runs, std::size_t nbFiled = 0);
    void parallelRuns(int size, int nbThreads, const CellRuns& runs, std::size_t nbFiled = 0);
    // Names on standard error a measurement that ended wider than the rule
    // allows (nbThreads serialMeasurement: the root's serial runs).
    void unsettled(int size, int nbThreads, const CellRuns& runs, const SettlingRule& rule);

private:
    const char* benchmarkName;
    int nbRanks;
    const char* programName;
    StudyWatcher* watcher;
    std::string measurementName;
    SmallerTeamWarnings smallerTeams{"asked every rank for", "a runtime"};
    // Against the root's serial runs. The rank loop counts no switches, so a
    // stall shows here as a team's time flat across sizes.
    StallWatch stalls;
};
