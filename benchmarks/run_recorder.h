#pragma once

#include <cstddef>
#include <set>

#include "benchmarks/stall_watch.h"
#include "benchmarks/study_watcher.h"
#include "benchmarks/sweep.h"

// Names on standard error a measurement that ended wider than the rule
// allows (nbThreads watchedSerialThreads: the serial runs), and tells the
// watcher, when there is one: the same line for every program that settles.
void reportUnsettled(const char* programName, const char* measurementName, int size, int nbThreads,
                     const CellRuns& runs, const SettlingRule& rule, StudyWatcher* watcher);

// Names on standard error each stall that a team's runs show now (StallWatch),
// as "PROGRAM: MEASUREMENT/size:N/threads:T stalled: ...": the same line for
// every program that files a team's runs.
void reportStalls(StallWatch& stalls, const char* programName, const char* measurementName,
                  int size, int nbThreads, const CellRuns& runs, StudyWatcher* watcher);

// Warns on standard error, once per team size, when some run's team was
// smaller than the sweep asked for: that row's speed-up then describes fewer
// threads than its nbThreads says. The words say who asked whom ("asked for",
// "the runtime"; "asked every rank for", "a runtime").
class SmallerTeamWarnings {
public:
    SmallerTeamWarnings(const char* asked, const char* grantedBy)
        : asked(asked), grantedBy(grantedBy) {}
    void check(const char* programName, const char* benchmarkName, int size, int nbThreads,
               const CellRuns& runs, StudyWatcher* watcher);

private:
    const char* asked;
    const char* grantedBy;
    std::set<int> warnedTeamSizes;
};

// Puts every timed interval of one benchmark on record in out_runs.csv, and
// warns when the runtime formed a smaller team than the sweep asked for. A
// watcher, when given, hears of each measurement once it is on record, and
// decides when the sweep stops. A team whose runs waited for a processor is
// named stalled as soon as its runs show it.
class RunRecorder {
public:
    // The warnings name the program that measures.
    explicit RunRecorder(const char* benchmarkName, const char* programName = "omp-speedup",
                         StudyWatcher* watcher = nullptr)
        : benchmarkName(benchmarkName), programName(programName), watcher(watcher) {}

    // runs: all of the measurement's runs, of which the first nbFiled are on
    // record already.
    void serialRuns(int size, const CellRuns& runs, std::size_t nbFiled = 0);
    void parallelRuns(int size, int nbThreads, const CellRuns& runs, std::size_t nbFiled = 0);
    // Names on standard error a measurement that ended wider than the rule
    // allows (nbThreads serialMeasurement: the serial runs), and tells the
    // watcher.
    void unsettled(int size, int nbThreads, const CellRuns& runs, const SettlingRule& rule);
    bool stopRequested() { return watcher != nullptr && watcher->stopRequested(); }

private:
    const char* benchmarkName;
    const char* programName;
    StudyWatcher* watcher;
    SmallerTeamWarnings smallerTeams{"asked for", "the runtime"};
    StallWatch stalls;
};
