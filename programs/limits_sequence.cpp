#include "programs/limits_sequence.h"

#include <omp.h>

#include <cstdio>
#include <new>
#include <optional>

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
        const LimitsProbeOutcome outcome =
            runLimitsProbe(command.teams, processMemoryLimit().nbBytes);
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
