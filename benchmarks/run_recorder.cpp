/*
 * Hands a measurement's new runs to the runs file, passes all of its runs to the stall watch and
 * the watcher, and prints warnings on standard error. Both filing methods append the rows first
 * and call measured() last, so a watcher is told after the rows and the warnings. A team is judged
 * against the serial median of its size, so a size whose serial runs have not been filed yields no
 * stall.
 */
#include "benchmarks/run_recorder.h"

#include <cstdio>
#include <string>

#include "harness/result_files.h"

// The serial loop runs outside any parallel region: its runs are filed as a
// team of one.
void RunRecorder::serialRuns(int size, const CellRuns& runs, std::size_t nbFiled) {
    // With 5 runs of which 3 are filed, this passes the fourth run's address, a count of 2 and the
    // number 4. nbFiled must not exceed runs.size(), as the unsigned subtraction would wrap.
    appendRunRows(runsFileFormat.fileName, benchmarkName, size, runsFileSerialThreads,
                  runs.data() + nbFiled, runs.size() - nbFiled, nbFiled + 1);
    stalls.serialRuns(size, runs);
    if (watcher != nullptr)
        watcher->measured(FiledMeasurement{benchmarkName, size, watchedSerialThreads, runs});
}

void RunRecorder::parallelRuns(int size, int nbThreads, const CellRuns& runs, std::size_t nbFiled) {
    appendRunRows(runsFileFormat.fileName, benchmarkName, size, nbThreads, runs.data() + nbFiled,
                  runs.size() - nbFiled, nbFiled + 1);

    smallerTeams.check(programName, benchmarkName, size, nbThreads, runs, watcher);
    reportStalls(stalls, programName, benchmarkName, size, nbThreads, runs, watcher);
    if (watcher != nullptr)
        watcher->measured(FiledMeasurement{benchmarkName, size, nbThreads, runs});
}

void reportStalls(StallWatch& stalls, const char* programName, const char* measurementName,
                  int size, int nbThreads, const CellRuns& runs, StudyWatcher* watcher) {
    // Prints the stall's own size and not the parameter, because these runs may expose a stall at
    // another size of the same team.
    for (const StallWatch::Stall& stall : stalls.teamRuns(size, nbThreads, runs)) {
        if (watcher != nullptr) watcher->beforeConsoleLine();
        std::fprintf(stderr, "%s: %s/size:%d/threads:%d %s\n", programName, measurementName,
                     stall.size, stall.nbThreads, stall.words.c_str());
    }
}

void SmallerTeamWarnings::check(const char* programName, const char* benchmarkName, int size,
                                int nbThreads, const CellRuns& runs, StudyWatcher* watcher) {
    const int smallest = smallestGrantedThreads(runs);
    // The size test comes first so that a full team does not use up the one warning: insert runs
    // only for a short team, and its second is false once that team size has been warned about.
    if (smallest >= nbThreads || !warnedTeamSizes.insert(nbThreads).second) return;
    if (watcher != nullptr) watcher->beforeConsoleLine();
    std::fprintf(stderr,
                 "%s: warning: %s %s teams of %d threads, %s granted %d (first at size %d)\n",
                 programName, benchmarkName, asked, nbThreads, grantedBy, smallest, size);
}

void reportUnsettled(const char* programName, const char* measurementName, int size, int nbThreads,
                     const CellRuns& runs, const SettlingRule& rule, StudyWatcher* watcher) {
    const MedianInterval interval = secondsInterval(runs);
    if (watcher != nullptr) watcher->beforeConsoleLine();
    const std::string side =
        nbThreads == watchedSerialThreads ? "serial" : "threads:" + std::to_string(nbThreads);
    // Half-width and precision are fractions, so both are scaled by 100: 0.013 prints as 1.3%.
    std::fprintf(stderr,
                 "%s: %s/size:%d/%s did not settle: median %.9f s within +-%.1f%% after %zu "
                 "runs (asked +-%g%%)\n",
                 programName, measurementName, size, side.c_str(), interval.median,
                 100 * interval.relativeHalfWidth(), runs.size(), 100 * rule.precision);
    if (watcher != nullptr)
        watcher->unsettled(FiledMeasurement{measurementName, size, nbThreads, runs});
}

void RunRecorder::unsettled(int size, int nbThreads, const CellRuns& runs,
                            const SettlingRule& rule) {
    // The sweep's marker for serial runs is turned into the watcher's here, since reportUnsettled
    // compares with watchedSerialThreads only.
    reportUnsettled(programName, benchmarkName, size,
                    nbThreads == serialMeasurement ? watchedSerialThreads : nbThreads, runs, rule,
                    watcher);
}
