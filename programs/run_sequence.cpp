#include "programs/run_sequence.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "benchmarks/benchmarks.h"
#include "benchmarks/kernel_sweep.h"
#include "benchmarks/sweep.h"
#include "harness/console_output.h"
#include "harness/console_pause.h"
#include "harness/interrupt_request.h"
#include "harness/output_error.h"
#include "harness/output_signals.h"
#include "harness/printable_text.h"
#include "harness/processor_count.h"
#include "harness/result_directory.h"
#include "harness/result_files.h"
#include "harness/run_conditions.h"
#include "programs/failure_status.h"
#include "programs/run_environment.h"
#include "programs/sweep_watcher.h"

namespace {

constexpr const char* programName = "omp-speedup";

// The design's study as the sweep's command line would give it, settled to
// +-15% in at most maxRuns runs.
StudyConditions designedStudyConditions(int maxRuns) {
    StudyConditions study;
    study.benchmarks = {"vector", "pi"};
    study.sizes =
        std::to_string(firstSize) + ":" + std::to_string(lastSize) + ":" + std::to_string(sizeStep);
    study.teams = std::to_string(firstTeamSize) + ":" + std::to_string(maxThreads - 1);
    study.nbRuns = nbRepetitions;
    study.precision = fixedStudyPrecision;
    study.maxRuns = maxRuns;
    return study;
}

// The most runs a measurement of the fixed study takes: the cap, or fewer where
// OMP_SPEEDUP_MAX_RUNS says so (5 to the cap), for builds whose every run is
// slow and noisy alike (sanitizers, valgrind, an emulator), where more runs
// buy nothing but time. Returns 0 after naming a value it cannot take.
int fixedStudyRunCap() {
    const char* text = std::getenv("OMP_SPEEDUP_MAX_RUNS");
    if (text == nullptr) return fixedStudyMaxRuns;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || value < nbRepetitions || value > fixedStudyMaxRuns) {
        std::fprintf(stderr, "%s: OMP_SPEEDUP_MAX_RUNS: expected a count from %d to %d, found \"%s\"\n",
                     programName, nbRepetitions, fixedStudyMaxRuns, escapedControls(text).c_str());
        return 0;
    }
    return static_cast<int>(value);
}

// The progress line, when standard error is a terminal, goes between
// measurements only, never inside a timed interval.
void runBothBenchmarks(const RunConditions& conditions, const Study& study) {
    // First, so that the conditions are on record beside the rows of even a
    // run that is cut short.
    writeRunConditionsFile(environmentFileName, conditions);
    writeHeaderLine(runsFileFormat.fileName, runsFileFormat);
    writeHeaderLine(vectorFileFormat.fileName, vectorFileFormat);
    SweepWatcher watcher(2, study, standardErrorIsTerminal() ? stderr : nullptr);
    watcher.startBenchmark("vector");
    runVectorBenchmark(study, programName, &watcher);
    // Only now: out_pi.csv keeps the previous run's rows until this run has
    // finished its vector sweep.
    writeHeaderLine(piFileFormat.fileName, piFileFormat);
    watcher.startBenchmark("pi");
    runPiBenchmark(study, programName, &watcher);
    watcher.finish();
    flushConsole();
}

}  // namespace

int runOmpSpeedup() {
    reportOutputFailuresAsErrors();
    RunConditions conditions = gatherRunConditions(std::time(nullptr));
    const int maxRuns = fixedStudyRunCap();
    if (maxRuns == 0) return 2;
    conditions.study = designedStudyConditions(maxRuns);
    const int status = withFailuresReported(programName, "the vectors", [&] {
        // What can already be known to stop the run stops it here, before
        // anything is written or measured; the lock then keeps a second run
        // out of the directory until this one's files are done.
        checkConsoleAtStart();
        const auto lock =
            claimResultDirectory(programName, {environmentFileName, runsFileFormat.fileName,
                                               vectorFileFormat.fileName, piFileFormat.fileName});
        checkConditionsAreOfKind(environmentFileName, false);
        const Study study = fixedStudy(maxRuns, processorCount());
        describeEnvironment(stderr, conditions, study.teamSizes);
        try {
            runBothBenchmarks(conditions, study);
        } catch (const KernelFailure& wrong) {
            // A team that computes another result than the serial loop: a
            // broken OpenMP runtime or build, whose timings would mean nothing.
            std::fprintf(stderr, "%s: %s\n", programName, wrong.what());
            return 1;
        }
        return 0;
    });
    if (status != 0) return status;
    pauseConsole();
    return 0;
}
