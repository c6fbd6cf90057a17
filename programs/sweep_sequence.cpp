#include "programs/sweep_sequence.h"

#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <system_error>

#include "benchmarks/benchmarks.h"
#include "benchmarks/command_benchmark.h"
#include "benchmarks/kernel_registry.h"
#include "benchmarks/kernel_sweep.h"
#include "harness/command_process.h"
#include "harness/console_output.h"
#include "harness/interrupt_request.h"
#include "harness/kernel_name.h"
#include "harness/memory_limit.h"
#include "harness/output_error.h"
#include "harness/output_signals.h"
#include "harness/printable_text.h"
#include "harness/result_directory.h"
#include "harness/result_files.h"
#include "harness/setting_child.h"
#include "harness/settings_index.h"
#include "harness/thread_limit.h"
#include "harness/whole_file.h"
#include "programs/command_team.h"
#include "programs/failure_status.h"
#include "programs/run_environment.h"
#include "programs/setting_records.h"
#include "programs/setting_study.h"
#include "programs/study_places.h"
#include "programs/sweep_command_line.h"
#include "programs/sweep_watcher.h"

namespace {

// A process of one setting of a study of settings names its setting in every
// message, the directory it writes: "omp-speedup-sweep [setting-2]".
const char* programName = "omp-speedup-sweep";

int largestTeam(const SweepCommand& command) {
    const std::vector<int>& teams = command.study.teamSizes;
    return teams.empty() ? 1 : *std::max_element(teams.begin(), teams.end());
}

// kernelFiles (the files of kernels of one's own, or of a command's study)
// holds the names the list points into.
std::vector<const char*> sweepResultFiles(const SweepCommand& command,
                                          const std::vector<std::string>& kernelFiles) {
    std::vector<const char*> files{environmentFileName, runsFileFormat.fileName};
    if (command.vector) files.push_back(vectorFileFormat.fileName);
    if (command.pi) files.push_back(piFileFormat.fileName);
    for (const std::string& file : kernelFiles) files.push_back(file.c_str());
    if (!command.axes.empty()) {
        const std::vector<const char*> records = settingRecordFiles(command);
        files.insert(files.end(), records.begin(), records.end());
    }
    return files;
}

void sayWhereItStopped(const SweepWatcher& watcher, const char* how = "interrupted") {
    if (watcher.nbMeasured() == 0) {
        std::fprintf(stderr, "%s: %s before the first measurement\n", programName, how);
        return;
    }
    std::fprintf(stderr, "%s: %s: the files hold %zu of the %zu measurements, up to %s\n",
                 programName, how, watcher.nbMeasured(), watcher.nbPlanned(),
                 watcher.lastMeasured().c_str());
}

// How a study of a command ended: its status when it ran to the end or the
// watcher stopped it, or why the command stopped it.
enum class CommandOutcome { complete, stopped, failed, interrupted };

CommandOutcome runCommandStudy(const SweepCommand& command, SweepWatcher& watcher) {
    const CommandStudyPlan& plan = *command.command;
    writeHeaderLine(commandFileName(plan).c_str(), vectorFileFormat);
    watcher.startBenchmark(plan.name.c_str());
    try {
        return runCommandBenchmark(plan, command.study, programName, &watcher)
                   ? CommandOutcome::complete
                   : CommandOutcome::stopped;
    } catch (const CommandStartError& error) {
        watcher.beforeConsoleLine();
        std::fprintf(stderr, "%s: %s\n", programName, escapedControls(error.what()).c_str());
        return CommandOutcome::failed;
    } catch (const CommandFailed& error) {
        watcher.beforeConsoleLine();
        std::fprintf(stderr, "%s: %s\n", programName, escapedControls(error.what()).c_str());
        return CommandOutcome::failed;
    } catch (const CommandInterrupted& error) {
        watcher.beforeConsoleLine();
        std::fprintf(stderr, "%s: %s\n", programName, escapedControls(error.what()).c_str());
        return CommandOutcome::interrupted;
    }
}

std::string settingLabel;  // "OMP_SCHEDULE=dynamic,16", in a process of one setting
std::string settingProgram;

// A process of one setting writes into its setting's directory and its own
// JSON file, and names its setting in its messages.
void becomeSetting(SweepCommand& command, std::size_t index) {
    const std::string directory = settingDirectoryName(index);
    command.outDirectory =
        (command.outDirectory.empty() ? std::string(".") : command.outDirectory) + "/" + directory;
    if (!command.jsonFile.empty()) command.jsonFile = settingJsonFile(command.jsonFile, index);
    // Other settings' runs come between any two of this one's, and this
    // process is held still meanwhile: its team wakes late for the first
    // region after (by a scheduler tick, 4 ms, where the threads spun as they
    // were held). Rounds put an untimed run of the same kind before every
    // timed one, in the same turn. A command's run is a process of its own,
    // with a team of its own each time: nothing of this process's wakes for
    // it, and its runs are filed with the command's own counts, which follow
    // one measurement's runs back to back.
    command.study.inRounds = !command.command;
    const std::vector<StudySetting> settings = settingsOf(command.axes);
    if (index < settings.size()) settingLabel = settingText(settings[index]);
    settingProgram = std::string(programName) + " [" + directory + "]";
    programName = settingProgram.c_str();
}

// Returns the exit status: 0, or 128 and the signal (130 for Ctrl-C) when a
// request to end cut the study short.
int runSweepStudy(const SweepCommand& command, TurnChannel* turns) {
    // A command runs in a process group of its own, which a signal to ours
    // does not reach: the study ends it, whatever asks the study to end.
    // A process of a setting ends between its runs on a hang-up too: the
    // system sends one to a process held still whose study has gone.
    if (command.command || turns != nullptr) {
        catchEndRequests();
    } else {
        catchInterrupts();
    }
    RunConditions conditions = gatherRunConditions(std::time(nullptr));
    conditions.study = studyConditionsOf(command);
    // A study of a command alone measures a program this one did not build:
    // our compiler and flags would describe nothing it measured.
    if (command.command && conditions.study->benchmarks.size() == 1)
        conditions.compiler = conditions.buildType = conditions.buildFlags = commandBuildValue;
    if (command.command)
        conditions.teamLimits = commandTeamLimits(commandTeamConditions(), largestTeam(command));
    checkConsoleAtStart();
    // Checked before anything is created, so that a JSON file that cannot be
    // written stops the run before it starts rather than after its last run.
    const std::unique_ptr<WholeFile> jsonFile = jsonFileFor(command);
    enterOutDirectory(command.outDirectory);
    std::vector<std::string> kernelFiles;
    for (const std::string& kernel : command.kernels) kernelFiles.push_back(kernelFileName(kernel));
    if (command.command) kernelFiles.push_back(commandFileName(*command.command));
    const auto lock = claimResultDirectory(programName, sweepResultFiles(command, kernelFiles));
    // The study of settings holds the JSON files' directory for all of them.
    const auto jsonLock =
        turns == nullptr ? claimJsonDirectory(programName, jsonFile.get()) : nullptr;
    checkConditionsAreOfKind(environmentFileName, false);
    // A study of settings describes the machine once, not once a setting.
    if (turns == nullptr)
        describeEnvironment(stderr, conditions, command.study.teamSizes, programName);
    // The conditions first, so that they are on record beside the rows of even
    // a study that is cut short.
    writeRunConditionsFile(environmentFileName, conditions);
    writeHeaderLine(runsFileFormat.fileName, runsFileFormat);

    SweepWatcher watcher(command, standardErrorIsTerminal() && turns == nullptr ? stderr : nullptr,
                         jsonFile != nullptr);
    watcher.takeTurnsOn(turns);
    bool complete = true;
    CommandOutcome commandOutcome = CommandOutcome::complete;
    if (command.command) {
        commandOutcome = runCommandStudy(command, watcher);
        complete = commandOutcome == CommandOutcome::complete;
    }
    if (command.vector) {
        writeHeaderLine(vectorFileFormat.fileName, vectorFileFormat);
        watcher.startBenchmark("vector");
        complete = runVectorBenchmark(command.study, programName, &watcher);
    }
    if (command.pi && complete) {
        writeHeaderLine(piFileFormat.fileName, piFileFormat);
        watcher.startBenchmark("pi");
        complete = runPiBenchmark(command.study, programName, &watcher);
    }
    for (std::size_t i = 0; i < command.kernels.size() && complete; ++i) {
        const RegisteredKernel& kernel = *findRegisteredKernel(command.kernels[i]);
        writeHeaderLine(kernelFiles[i].c_str(), vectorFileFormat);
        watcher.startBenchmark(kernel.name.c_str());
        complete = runKernelBenchmark(kernel, command.study, programName, &watcher);
    }
    watcher.finish();
    // What the setting changed, recorded in a turn of its own: nothing of it
    // may run beside another setting's timed runs.
    if (turns != nullptr && complete &&
        turns->takeTurn(static_cast<long long>(watcher.nbMeasured())))
        writeSettingRecords(command);
    if (jsonFile) {
        JsonContext context = jsonContextOf(conditions, programName);
        // A command's runs carry its own processor time, counted as it is reaped.
        if (command.command) context.cpuTimeSource = commandCpuTimeSource;
        if (turns != nullptr) context.entries.push_back({"omp_speedup_setting", settingLabel});
        jsonFile->write(benchmarkJson(context, watcher.keptRuns()));
    }
    flushConsole();
    if (complete) return 0;
    if (commandOutcome == CommandOutcome::failed) {
        sayWhereItStopped(watcher, "the study stopped");
        return 1;
    }
    if (turns != nullptr && !interruptRequested()) {
        sayWhereItStopped(watcher, "the study of settings stopped it");
        return 1;
    }
    const std::string cause = interruptCause();
    sayWhereItStopped(watcher,
                      cause == "Ctrl-C" ? "interrupted" : ("interrupted by " + cause).c_str());
    return interruptExitStatus();
}

}  // namespace

int runOmpSpeedupSweep(const std::vector<std::string>& arguments) {
    reportOutputFailuresAsErrors();
    if (!kernelRegistrationProblems().empty()) {
        for (const std::string& problem : kernelRegistrationProblems())
            std::fprintf(stderr, "%s: %s\n", programName, problem.c_str());
        return 2;
    }
    int settingIndex = 0;
    // Taken first, so that nothing this process starts inherits the channel.
    const std::unique_ptr<TurnChannel> turns = takeTurnChannel(settingIndex);
    return withFailuresReported(programName, "the study", [&] {
        SweepCommand command;
        const std::optional<int> answered =
            answerCommandLine(sweepGrammar(), arguments, [&](const ParsedOptions& options) {
                command = sweepCommandOf(options, omp_get_num_procs());
                checkSweepFits(command, processMemoryLimit(), processThreadLimit());
                checkJsonApartFromResults(command);
                checkCommandOutputApart(command);
            });
        if (answered) return *answered;
        if (command.command) {
            const std::string misuse =
                commandTeamMisuse(commandTeamConditions(), largestTeam(command));
            if (!misuse.empty()) {
                std::fprintf(stderr, "%s: %s\n", programName, misuse.c_str());
                return 2;
            }
        }
        if (!command.axes.empty() && turns == nullptr)
            return runSettingsStudy(command, arguments, programName);
        if (turns != nullptr) becomeSetting(command, static_cast<std::size_t>(settingIndex));
        try {
            return runSweepStudy(command, command.axes.empty() ? nullptr : turns.get());
        } catch (const KernelFailure& wrong) {
            // The rows of the cells measured before it are whole in the files.
            std::fprintf(stderr, "%s: %s\n", programName, wrong.what());
            return 1;
        }
    });
}
