#include "programs/limits_sequence.h"

#include <omp.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "harness/console_output.h"
#include "harness/interrupt_request.h"
#include "harness/memory_limit.h"
#include "harness/output_error.h"
#include "harness/output_signals.h"
#include "harness/result_directory.h"
#include "harness/result_formats.h"
#include "harness/thread_limit.h"
#include "limits/limits_probe.h"
#include "programs/failure_status.h"
#include "programs/limits_command_line.h"
#include "programs/progress_line.h"

namespace {

constexpr const char* programName = "omp-speedup-limits";

}  // namespace

int runOmpSpeedupLimits(const std::vector<std::string>& arguments) {
    reportOutputFailuresAsErrors();
    return withFailuresReported(programName, "the vectors", [&] {
        LimitsCommand command;
        const std::optional<int> answered =
            answerCommandLine(limitsGrammar(), arguments, [&](const ParsedOptions& options) {
                command = limitsCommandOf(options, omp_get_num_procs(), processThreadLimit());
            });
        if (answered) return *answered;
        // A file that cannot be written is found before anything is measured,
        // and a run still writing its results here is left to finish alone.
        catchInterrupts();
        const auto lock = claimResultDirectory(programName, {limitsFileFormat.fileName});
        // The time left goes by rows: the time so far per row, carried over to
        // the rows left (the rows beyond the caches, last, take longer).
        // A probe that ends in an error leaves no line for the error to follow.
        const auto clearLine = [](ProgressLine* line) {
            line->clear();
            delete line;
        };
        std::unique_ptr<ProgressLine, decltype(clearLine)> progress(
            standardErrorIsTerminal() ? new ProgressLine(stderr) : nullptr, clearLine);
        const auto start = std::chrono::steady_clock::now();
        const auto showRow = [&](const std::string& row, std::size_t nbDone, std::size_t nbRows) {
            if (!progress) return;
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const std::string what = row + ":";
            progress->show(progressText(what.c_str(), nbDone, nbRows, elapsed,
                                        estimatedSecondsLeft(elapsed, nbDone, nbRows, 1, 1)));
        };
        const LimitsProbeOutcome outcome =
            runLimitsProbe(command.teams, processMemoryLimit().nbBytes, showRow);
        progress.reset();
        if (outcome.complete) return 0;
        if (outcome.lastRow.empty()) {
            std::fprintf(stderr, "%s: interrupted before the first measurement\n", programName);
        } else {
            std::fprintf(stderr, "%s: interrupted: %s holds whole rows up to %s\n", programName,
                         limitsFileFormat.fileName, outcome.lastRow.c_str());
        }
        return interruptedExitStatus;
    });
}
