#include "benchmarks/run_recorder.h"

#include <cstdio>

#include "harness/result_files.h"

// The serial loop runs outside any parallel region: its runs are filed as a
// team of one.
void RunRecorder::serialRuns(int size, const CellRuns& runs) {
    appendRunRows(runsFileFormat.fileName, benchmarkName, size, runsFileSerialThreads, runs.data(),
                  runs.size());
    if (watcher != nullptr)
        watcher->measured(FiledMeasurement{benchmarkName, size, watchedSerialThreads, runs});
}

void RunRecorder::parallelRuns(int size, int nbThreads, const CellRuns& runs) {
    appendRunRows(runsFileFormat.fileName, benchmarkName, size, nbThreads, runs.data(),
                  runs.size());

    const int smallest = smallestGrantedThreads(runs);
    if (smallest < nbThreads && warnedTeamSizes.insert(nbThreads).second) {
        if (watcher != nullptr) watcher->beforeConsoleLine();
        std::fprintf(stderr,
                     "%s: warning: %s asked for teams of %d threads, the runtime "
                     "granted %d (first at size %d)\n",
                     programName, benchmarkName, nbThreads, smallest, size);
    }
    if (watcher != nullptr)
        watcher->measured(FiledMeasurement{benchmarkName, size, nbThreads, runs});
}
