#include "programs/sweep_sequence.h"

#include <omp.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <new>
#include <system_error>

#include "benchmarks/benchmarks.h"
#include "harness/console_output.h"
#include "harness/memory_limit.h"
#include "harness/output_error.h"
#include "harness/output_signals.h"
#include "harness/printable_text.h"
#include "harness/result_directory.h"
#include "harness/result_files.h"
#include "harness/thread_limit.h"
#include "programs/run_environment.h"
#include "programs/sweep_command_line.h"

namespace {

constexpr const char* programName = "omp-speedup-sweep";

// Only once the whole command line has passed: misuse creates no directory.
void enterOutDirectory(const std::string& outDirectory) {
    if (outDirectory.empty()) return;
    std::error_code error;
    std::filesystem::create_directories(outDirectory, error);
    if (!error) std::filesystem::current_path(outDirectory, error);
    if (error) {
        throw OutputError("cannot use the directory " + escapedControls(outDirectory) + ": " +
                          error.message());
    }
}

std::vector<const char*> resultFilesOf(const SweepCommand& command) {
    std::vector<const char*> files{environmentFileName, runsFileName};
    if (command.vector) files.push_back(vectorFileName);
    if (command.pi) files.push_back(piFileName);
    return files;
}

void runStudy(const SweepCommand& command) {
    const std::vector<EnvironmentFact> environment = environmentFacts(std::time(nullptr));
    checkConsoleAtStart();
    enterOutDirectory(command.outDirectory);
    const auto lock = claimResultDirectory(programName, resultFilesOf(command));
    describeEnvironment(stderr, environment, command.study.teamSizes);
    // The conditions first, so that they are on record beside the rows of even
    // a study that is cut short.
    writeEnvironmentFile(environmentFileName, environment);
    writeRunsHeader(runsFileName);
    if (command.vector) {
        writeVectorHeader(vectorFileName);
        runVectorBenchmark(command.study, programName);
    }
    if (command.pi) {
        writePiHeader(piFileName);
        runPiBenchmark(command.study, programName);
    }
    flushConsole();
}

}  // namespace

int runOmpSpeedupSweep(const std::vector<std::string>& arguments) {
    reportOutputFailuresAsErrors();
    try {
        SweepCommand command;
        try {
            command = parseSweepCommand(arguments, omp_get_num_procs());
            if (!command.help) checkSweepFits(command, processMemoryLimit(), processThreadLimit());
        } catch (const SweepUsageError& error) {
            std::fprintf(stderr, "%s: %s\n%s\n", programName, error.what(), sweepUsage);
            return 2;
        }
        if (command.help) {
            std::printf("%s\n", sweepUsage);
            flushConsole();
            return 0;
        }
        runStudy(command);
    } catch (const OutputError& error) {
        std::fprintf(stderr, "%s: %s\n", programName, error.what());
        return 1;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory for the study\n", programName);
        return 1;
    }
    return 0;
}
