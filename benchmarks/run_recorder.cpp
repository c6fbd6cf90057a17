#include "benchmarks/run_recorder.h"

#include <algorithm>
#include <cstdio>

#include "harness/result_files.h"

// The serial loop runs outside any parallel region: its runs are filed as a
// team of one.
void RunRecorder::serialRuns(int size, const CellRuns& runs) {
    appendRunRows(runsFileName, benchmarkName, size, 1, runs.data(), runs.size());
    if (watcher != nullptr) watcher->measured(Measurement{benchmarkName, size, 0, runs});
}

void RunRecorder::parallelRuns(int size, int nbThreads, const CellRuns& runs) {
    appendRunRows(runsFileName, benchmarkName, size, nbThreads, runs.data(), runs.size());

    const auto smallest = std::min_element(
        runs.begin(), runs.end(),
        [](const TimedRun& a, const TimedRun& b) { return a.grantedThreads < b.grantedThreads; });
    if (smallest->grantedThreads < nbThreads && warnedTeamSizes.insert(nbThreads).second) {
        if (watcher != nullptr) watcher->beforeConsoleLine();
        std::fprintf(stderr,
                     "%s: warning: %s asked for teams of %d threads, the runtime "
                     "granted %d (first at size %d)\n",
                     programName, benchmarkName, nbThreads, smallest->grantedThreads, size);
    }
    if (watcher != nullptr) watcher->measured(Measurement{benchmarkName, size, nbThreads, runs});
}
