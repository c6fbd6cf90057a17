/*
 * Files each measurement of a rank study in the CSV file, then passes it through the stall and
 * team-size checks, and last to the watcher if there is one. A size's serial runs go to the stall
 * watch that its parallel runs are later reported from.
 */
#include "mpi/rank_recorder.h"

#include "benchmarks/run_recorder.h"
#include "harness/rank_result_files.h"

// Both names are kept as pointers, so the caller's strings must outlive the recorder.
RankRecorder::RankRecorder(const char* benchmarkName, int nbRanks, const char* programName,
                           StudyWatcher* watcher)
    : benchmarkName(benchmarkName),
      nbRanks(nbRanks),
      programName(programName),
      watcher(watcher),
      measurementName(std::string(benchmarkName) + "/ranks:" + std::to_string(nbRanks)) {}

// The baseline is the root alone, outside any parallel region: one rank and
// no team.
void RankRecorder::serialRuns(int size, const CellRuns& runs, std::size_t nbFiled) {
    appendMpiRunRows(mpiRunsFileFormat.fileName, benchmarkName, 1, size, mpiRunsFileSerialThreads,
                     runs.data() + nbFiled, runs.size() - nbFiled, nbFiled + 1);
    stalls.serialRuns(size, runs);
    if (watcher != nullptr)
        watcher->measured(
            FiledMeasurement{measurementName.c_str(), size, watchedSerialThreads, runs});
}

void RankRecorder::parallelRuns(int size, int nbThreads, const CellRuns& runs,
                                std::size_t nbFiled) {
    // With 11 of 16 runs on record, 5 rows are added, numbered from 12. nbFiled must not exceed
    // runs.size(), since the difference is unsigned.
    appendMpiRunRows(mpiRunsFileFormat.fileName, benchmarkName, nbRanks, size, nbThreads,
                     runs.data() + nbFiled, runs.size() - nbFiled, nbFiled + 1);
    smallerTeams.check(programName, benchmarkName, size, nbThreads, runs, watcher);
    reportStalls(stalls, programName, measurementName.c_str(), size, nbThreads, runs, watcher);
    if (watcher != nullptr)
        watcher->measured(FiledMeasurement{measurementName.c_str(), size, nbThreads, runs});
}

void RankRecorder::unsettled(int size, int nbThreads, const CellRuns& runs,
                             const SettlingRule& rule) {
    // Serial runs are reported under the same thread value that serialRuns gives the watcher.
    reportUnsettled(programName, measurementName.c_str(), size,
                    nbThreads == serialMeasurement ? watchedSerialThreads : nbThreads, runs, rule,
                    watcher);
}
