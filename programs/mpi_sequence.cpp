#include "programs/mpi_sequence.h"

#include <omp.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "harness/console_output.h"
#include "harness/interrupt_request.h"
#include "harness/memory_limit.h"
#include "harness/output_error.h"
#include "harness/output_signals.h"
#include "harness/platform_info.h"
#include "harness/rank_result_files.h"
#include "harness/result_directory.h"
#include "harness/result_files.h"
#include "harness/run_conditions.h"
#include "harness/thread_limit.h"
#include "harness/whole_file.h"
#include "mpi/collective_costs.h"
#include "mpi/rank_benchmarks.h"
#include "mpi/rank_sweep.h"
#include "programs/mpi_command_line.h"
#include "programs/run_environment.h"
#include "programs/study_places.h"
#include "programs/sweep_watcher.h"

namespace {

constexpr const char* programName = "omp-speedup-mpi";

// The root's verdict on the command line and the files, which every rank
// follows.
enum RankOutcome { go = 0, failed = 1, misused = 2, answeredAlready = 3 };

std::vector<const CsvFileFormat*> rankResultFiles(const MpiCommand& command) {
    std::vector<const CsvFileFormat*> files{&mpiRunsFileFormat};
    if (command.sweep.vector) files.push_back(&mpiVectorFileFormat);
    if (command.sweep.pi) files.push_back(&mpiPiFileFormat);
    return files;
}

// With --append, a file of another layout is misuse, found before anything
// is written; the others are created, or kept to add to.
void startResultFiles(const MpiCommand& command) {
    checkConditionsAreOfKind(environmentFileName, true);
    const std::vector<const CsvFileFormat*> files = rankResultFiles(command);
    std::vector<bool> kept;
    for (const CsvFileFormat* file : files) {
        const std::string header = file->header();
        const HeaderState state =
            command.append ? headerStateOf(file->fileName, header) : HeaderState::absent;
        if (state == HeaderState::differing) {
            throw UsageError(std::string("--append: ") + file->fileName +
                             " does not start with the header \"" + header +
                             "\": its rows are not this program's to add to");
        }
        kept.push_back(state == HeaderState::matching);
    }
    // Checked before anything is written, the environment file's end included.
    std::vector<const char*> addedTo;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (kept[i]) addedTo.push_back(files[i]->fileName);
    if (command.append) addedTo.push_back(environmentFileName);
    for (const char* fileName : addedTo) {
        if (!endsWithLineEnd(fileName)) {
            throw UsageError(std::string("--append: ") + fileName +
                             " ends in a line without its line end (a run cut short while "
                             "writing it): adding to it would merge two lines");
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!kept[i]) writeHeaderLine(files[i]->fileName, *files[i]);
}

std::string microseconds(const Spread& seconds) {
    char text[96];
    std::snprintf(text, sizeof text, "%.3f us (lowest %.3f, highest %.3f)", seconds.median * 1e6,
                  seconds.lowest * 1e6, seconds.highest * 1e6);
    return text;
}

// With --append, the conditions of this run follow those of the earlier ones,
// which are kept whatever happens. Each block is a whole record of its run,
// its study included: runs added to one directory may each measure another
// study.
void writeEnvironment(const MpiCommand& command, const RunConditions& conditions) {
    if (command.append) {
        std::error_code error;
        const bool exists = std::filesystem::exists(environmentFileName, error);
        const std::uintmax_t size =
            exists && !error ? std::filesystem::file_size(environmentFileName, error) : 0;
        if (error) {
            throw OutputError(std::string("cannot read ") + environmentFileName + ": " +
                              error.message());
        }
        if (size > 0) {
            appendRunConditionsBlock(environmentFileName, conditions);
            return;
        }
    }
    writeRunConditionsFile(environmentFileName, conditions);
}

// Everything the root does before the study; every rank then follows its
// outcome.
RankOutcome prepareOnRoot(const MpiCommand& command, std::unique_ptr<WholeFile>& jsonFile,
                          std::unique_ptr<DirectoryLock>& lock,
                          std::unique_ptr<DirectoryLock>& jsonLock) {
    try {
        checkSweepFits(command.sweep, processMemoryLimit(), processThreadLimit());
        checkJsonApartFromResults(command.sweep);
        checkConsoleAtStart();
        jsonFile = jsonFileFor(command.sweep);
        enterOutDirectory(command.sweep.outDirectory);
        std::vector<const char*> names{environmentFileName};
        for (const CsvFileFormat* file : rankResultFiles(command)) names.push_back(file->fileName);
        lock = claimResultDirectory(programName, names);
        jsonLock = claimJsonDirectory(programName, jsonFile.get());
        startResultFiles(command);
        return go;
    } catch (const UsageError& error) {
        std::fprintf(stderr, "%s: %s\n%s\n", programName, error.what(),
                     helpText(mpiGrammar()).c_str());
        return misused;
    } catch (const OutputError& error) {
        std::fprintf(stderr, "%s: %s\n", programName, error.what());
        return failed;
    }
}

RankOutcome parseOnEveryRank(const RankWorld& world, const std::vector<std::string>& arguments,
                             MpiCommand& command) {
    // The root's count of processors sets the default teams everywhere, so
    // that every rank runs the same study.
    const int nbProcessors = world.fromRoot(omp_get_num_procs());
    const std::optional<int> answered = answerCommandLine(
        mpiGrammar(), arguments,
        [&](const ParsedOptions& options) { command = mpiCommandOf(options, nbProcessors); },
        world.isRoot());
    if (!answered) return go;
    return *answered == 0 ? answeredAlready : misused;
}

void runRankStudy(const RankWorld& world, const MpiCommand& command,
                  std::unique_ptr<WholeFile>& jsonFile) {
    const std::time_t startTime = std::time(nullptr);
    const CollectiveCosts costs = measureCollectiveCosts(world);
    const std::string hosts = world.hostsAtRoot();
    const std::string nodes = world.schedulerNodesAtRoot();
    std::unique_ptr<SweepWatcher> watcher;
    RunConditions conditions;
    if (world.isRoot()) {
        conditions = gatherRunConditions(startTime);
        RankConditions ranks;
        ranks.nbRanks = world.nbRanks();
        ranks.hosts = oneLineText(hosts);
        ranks.nodes = oneLineText(nodes);
        ranks.mpiLibrary = oneLineText(world.libraryVersion());
        ranks.barrierCost = microseconds(costs.barrier);
        ranks.reduceCost = microseconds(costs.reduce);
        conditions.ranks = ranks;
        conditions.study = studyConditionsOf(command.sweep);
        describeEnvironment(stderr, conditions, command.sweep.study.teamSizes, programName);
        writeEnvironment(command, conditions);
        const bool progressShown = standardErrorIsTerminal();
        // Ctrl-C ends the study as it comes (every rank must stop alike): the
        // progress line is blanked first, not left under the prompt.
        if (progressShown) blankLineWhenInterrupted();
        watcher = std::make_unique<SweepWatcher>(command.sweep, progressShown ? stderr : nullptr,
                                                 jsonFile != nullptr);
    }
    if (command.sweep.vector) {
        if (watcher) watcher->startBenchmark("vector");
        runRankVectorBenchmark(world, command.sweep.study, programName, watcher.get());
    }
    if (command.sweep.pi) {
        if (watcher) watcher->startBenchmark("pi");
        runRankPiBenchmark(world, command.sweep.study, programName, watcher.get());
    }
    if (!watcher) return;
    watcher->finish();
    if (jsonFile) {
        JsonContext context = jsonContextOf(conditions, programName);
        if (!context.cpuTimeSource.empty())
            context.cpuTimeSource += ", summed over the ranks' processes";
        jsonFile->write(benchmarkJson(context, watcher->keptRuns()));
    }
    flushConsole();
}

}  // namespace

int runOmpSpeedupMpi(const RankWorld& world, const std::vector<std::string>& arguments) {
    reportOutputFailuresAsErrors();
    MpiCommand command;
    RankOutcome outcome = go;
    try {
        outcome = parseOnEveryRank(world, arguments, command);
    } catch (const OutputError& error) {
        // Help or the version could not be printed: the root alone prints.
        std::fprintf(stderr, "%s: %s\n", programName, error.what());
        return 1;
    }
    if (outcome == answeredAlready) return 0;
    if (outcome != go) return outcome;

    if (world.isRoot() && !world.startedByLauncher()) {
        std::fprintf(stderr,
                     "%s: not started by mpirun, mpiexec or srun: the study runs as a single "
                     "rank\n",
                     programName);
    }
    // mpirun binds each rank to one core unless told otherwise: a single rank
    // would then measure teams of one thread alone, and no one would know.
    const int machineProcessors = machineProcessorCount();
    const int rankProcessors = omp_get_num_procs();
    if (world.isRoot() && world.startedByLauncher() && rankProcessors < machineProcessors &&
        world.nbRanks() * rankProcessors < machineProcessors) {
        const int idle = machineProcessors - world.nbRanks() * rankProcessors;
        std::fprintf(stderr,
                     "%s: rank 0 may run on %d of this machine's %d processors (its launcher "
                     "bound it), so its teams stay within %s and %d %s idle: bind each rank to "
                     "more cores, as make run-mpi does (--map-by slot:PE=N --bind-to core)\n",
                     programName, rankProcessors, machineProcessors,
                     rankProcessors == 1 ? "it" : "them", idle, idle == 1 ? "stays" : "stay");
    }
    std::unique_ptr<WholeFile> jsonFile;
    std::unique_ptr<DirectoryLock> lock;
    std::unique_ptr<DirectoryLock> jsonLock;
    if (world.isRoot()) outcome = prepareOnRoot(command, jsonFile, lock, jsonLock);
    outcome = static_cast<RankOutcome>(world.fromRoot(outcome));
    if (outcome != go) return outcome;

    try {
        runRankStudy(world, command, jsonFile);
        return 0;
    } catch (const WrongResultError& error) {
        // Every rank found it together: the root says so, the others only
        // what they saw of it themselves.
        if (world.isRoot() || error.seenHere)
            std::fprintf(stderr, "%s: %s\n", programName, error.what());
        return 1;
    } catch (const OutputError& error) {
        std::fprintf(stderr, "%s: %s\n", programName, error.what());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: rank %d: out of memory for the study\n", programName,
                     world.rank());
    }
    // The other ranks wait for this one in the study's next collective step.
    std::fflush(stderr);
    world.abortAll(1);
}
