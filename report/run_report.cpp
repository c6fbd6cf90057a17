#include "report/run_report.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "harness/console_output.h"
#include "harness/directory_lock.h"
#include "harness/output_error.h"
#include "harness/output_signals.h"
#include "harness/printable_text.h"
#include "report/charts.h"
#include "report/child_process.h"
#include "report/input_error.h"
#include "report/measured_limits.h"
#include "report/processor_count.h"
#include "report/rank_summary.h"
#include "report/rank_tables.h"
#include "report/recorded_machine.h"
#include "report/result_tables.h"
#include "report/run_membership.h"
#include "report/summary_text.h"
#include "report/timed_runs.h"

namespace {

constexpr const char* programName = "omp-speedup-report";
constexpr const char* usage = "usage: omp-speedup-report [--time-limit SECONDS] [DIR]";
constexpr const char* timeLimitVariable = "SPEEDUP_REPORT_TIME_LIMIT";
// A week: beyond any chart, and well inside what the clocks can count.
constexpr double longestTimeLimit = 7 * 86400;

// One line on standard error; whatever came from outside (a path, gnuplot's
// words) cannot end the line early or drive the terminal.
void complain(const std::string& message) {
    std::cerr << programName << ": " << escapedControls(message) << "\n";
}

struct CommandLine {
    std::filesystem::path directory;
    std::chrono::milliseconds timeLimit{defaultChartTimeLimit};
    bool help = false;
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::chrono::milliseconds timeLimitFrom(const std::string& text, const std::string& source) {
    double seconds = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, seconds);
    if (error != std::errc() || end != last || text.empty() || !(seconds > 0) ||
        seconds > longestTimeLimit) {
        throw UsageError(source + ": expected a number of seconds above 0 and at most " +
                         std::to_string(static_cast<long>(longestTimeLimit)) + ", found \"" + text +
                         "\"");
    }
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000 + 0.5));
}

CommandLine commandLineOf(int argc, char** argv) {
    CommandLine command;
    if (const char* set = std::getenv(timeLimitVariable); set != nullptr && *set != '\0') {
        command.timeLimit = timeLimitFrom(set, timeLimitVariable);
    }
    bool optionsOver = false;
    std::optional<std::filesystem::path> directory;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!optionsOver && (argument == "-h" || argument == "--help")) {
            command.help = true;
        } else if (!optionsOver && argument == "--time-limit") {
            if (i + 1 == argc) throw UsageError("--time-limit needs a number of seconds");
            command.timeLimit = timeLimitFrom(argv[++i], "--time-limit");
        } else if (!optionsOver && argument == "--") {
            optionsOver = true;
        } else if (!optionsOver && argument.size() > 1 && argument[0] == '-') {
            throw UsageError("unknown option " + argument);
        } else if (directory) {
            throw UsageError("expected at most one directory");
        } else {
            directory = argument;
        }
    }
    if (directory) command.directory = *directory;
    return command;
}

// Why DIR cannot be read, in the words that are true of it; empty when it can.
std::string directoryProblem(const std::filesystem::path& directory) {
    if (directory.empty()) return "";
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(directory, error);
    if (status.type() == std::filesystem::file_type::not_found) return "no such directory";
    if (error) return "cannot reach it: " + error.message();
    if (status.type() != std::filesystem::file_type::directory) return "not a directory";
    // Entering it is what reading its files needs.
    (void)std::filesystem::status(directory / ".", error);
    if (error) return "cannot enter the directory: " + error.message();
    return "";
}

struct Inputs {
    std::vector<BenchmarkResults> benchmarks;
    std::vector<RankResults> rankStudies;
    std::optional<RecordedRuns> runs;
    std::optional<Machine> recordedMachine;
    std::optional<MeasuredLimits> limits;
    std::string environmentSetAside;  // why, when it is
    std::vector<std::string> notes;
    std::vector<std::string> problems;
};

// Throws in place of std::bad_alloc, saying what was being read.
class OutOfMemory : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <typename Read>
void readOne(Inputs& inputs, const std::filesystem::path& file, Read read) {
    try {
        read();
    } catch (const InputError& error) {
        inputs.problems.push_back(error.what());
    } catch (const std::bad_alloc&) {
        throw OutOfMemory("out of memory reading " + file.string());
    }
}

bool isMissing(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::symlink_status(file, error).type() ==
           std::filesystem::file_type::not_found;
}

// Whether the runs on record show the benchmark measured, or cannot tell.
bool mayHaveBeenMeasured(const std::optional<RecordedRuns>& runs, const char* benchmark) {
    if (!runs || runs->runs.empty()) return true;
    return std::any_of(runs->runs.begin(), runs->runs.end(),
                       [&](const RecordedRun& run) { return run.benchmark == benchmark; });
}

// Whether any rank study is there, read or broken.
bool readRankStudies(Inputs& inputs, const std::filesystem::path& directory) {
    const std::filesystem::path vectorFile = directory / "out_mpi_vector.csv";
    const std::filesystem::path piFile = directory / "out_mpi_pi.csv";
    if (!isMissing(vectorFile)) {
        readOne(inputs, vectorFile,
                [&] { inputs.rankStudies.push_back(readMpiVectorResults(directory)); });
    }
    if (!isMissing(piFile)) {
        readOne(inputs, piFile, [&] { inputs.rankStudies.push_back(readMpiPiResults(directory)); });
    }
    return !isMissing(vectorFile) || !isMissing(piFile);
}

// Everything is read and checked before anything is printed, so a broken file
// never yields half a report.
Inputs readInputs(const std::filesystem::path& directory) {
    Inputs inputs;
    const std::filesystem::path vectorFile = directory / "out_vector.csv";
    const std::filesystem::path piFile = directory / "out_pi.csv";
    const bool vectorMissing = isMissing(vectorFile);
    const bool piMissing = isMissing(piFile);
    // omp-speedup-mpi writes none of the single-process files: beside its
    // files alone, their absence is no loss. Its out_environment.txt holds a
    // block per run, which the single-process reading would refuse.
    const bool rankStudy = readRankStudies(inputs, directory);
    if (rankStudy && vectorMissing && piMissing && isMissing(directory / "out_runs.csv"))
        return inputs;
    const auto readVector = [&] { inputs.benchmarks.push_back(readVectorResults(directory)); };
    const auto readPi = [&] { inputs.benchmarks.push_back(readPiResults(directory)); };
    if (!vectorMissing) readOne(inputs, vectorFile, readVector);
    if (!piMissing) readOne(inputs, piFile, readPi);
    readOne(inputs, directory / "out_runs.csv", [&] { inputs.runs = readTimedRuns(directory); });
    const std::filesystem::path environmentFile = directory / "out_environment.txt";
    std::string rankEnvironmentNote;
    readOne(inputs, environmentFile, [&] {
        // Beside the single-process files, the rank study's environment is
        // the later run's, and tells nothing of theirs.
        if (rankStudy && holdsSeveralRuns(directory)) {
            inputs.environmentSetAside = "out_environment.txt is the rank study's";
            rankEnvironmentNote = "set aside: " + environmentFile.string() +
                                  ": a block per run of the rank study, no record of this run";
            return;
        }
        inputs.recordedMachine = readRecordedMachine(directory);
    });
    readOne(inputs, directory / "out_limits.csv",
            [&] { inputs.limits = readMeasuredLimits(directory); });
    // A study of one benchmark writes that benchmark's file only. A missing
    // file is lost, and an error, when the runs show it was measured, when no
    // runs tell, or when neither file is there.
    const bool bothMissing = vectorMissing && piMissing;
    if (vectorMissing && (bothMissing || mayHaveBeenMeasured(inputs.runs, "vector")))
        readOne(inputs, vectorFile, readVector);
    if (piMissing && (bothMissing || mayHaveBeenMeasured(inputs.runs, "pi")))
        readOne(inputs, piFile, readPi);
    if (!inputs.problems.empty()) return inputs;

    const RunMembership membership =
        judgeRunMembership(inputs.benchmarks, inputs.runs, inputs.recordedMachine);
    const std::size_t nbTeams = nbTeamSizes(inputs.benchmarks);
    std::vector<BenchmarkResults> kept;
    for (std::size_t i = 0; i < inputs.benchmarks.size(); ++i)
        if (membership.keepBenchmark[i]) kept.push_back(std::move(inputs.benchmarks[i]));
    inputs.benchmarks = std::move(kept);
    if (!membership.keepEnvironment) {
        inputs.recordedMachine.reset();
        inputs.environmentSetAside = "out_environment.txt is another run's";
    }
    if (inputs.benchmarks.empty()) {
        for (const auto& [file, why] : membership.setAside)
            inputs.problems.push_back(file + ": not summarised: " + why);
        return inputs;
    }

    inputs.notes.push_back(membership.runLine);
    if (!rankEnvironmentNote.empty()) inputs.notes.push_back(rankEnvironmentNote);
    for (const auto& [file, why] : membership.setAside)
        inputs.notes.push_back("set aside: " + file + ": " + why);
    for (auto& results : inputs.benchmarks) {
        if (inputs.runs) {
            readOne(inputs, inputs.runs->file,
                    [&] { attachRuns(results, inputs.runs->runs, inputs.runs->file); });
        }
        const std::string cutShort = cutShortNote(results, nbTeams);
        if (!cutShort.empty()) inputs.notes.push_back(cutShort);
    }
    return inputs;
}

std::string chartsLine(const std::vector<std::string>& files, const std::filesystem::path& dir) {
    std::string line = "charts:";
    for (const auto& file : files) line += " " + file;
    return line + " in " +
           (dir.empty() ? std::string("the current directory") : escapedControls(dir.string()));
}

int report(const CommandLine& command) {
    const std::filesystem::path& directory = command.directory;
    const std::string problem = directoryProblem(directory);
    if (!problem.empty()) {
        complain(directory.string() + ": " + problem);
        return 2;
    }
    // A run still writing its files would be read half done, and the charts
    // it is about to replace drawn from them: leave the directory to it.
    const std::filesystem::path shown = directory.empty() ? "." : directory;
    const DirectoryLock lock(shown);
    if (lock.outcome() == DirectoryLock::Outcome::inUse) {
        complain(shown.string() + ": a run is writing its results there; report when it ends");
        return 1;
    }

    Inputs inputs = readInputs(directory);
    if (!inputs.problems.empty()) {
        for (const auto& problem : inputs.problems) complain(problem);
        return 2;
    }
    const bool singleProcess = !inputs.benchmarks.empty();

    // Results are often read on another machine than the one that measured
    // them: its own record of the processors comes first.
    Machine machine;
    if (inputs.recordedMachine) {
        machine = *inputs.recordedMachine;
    } else {
        machine.nbProcessors = processorCount();
        if (!inputs.environmentSetAside.empty())
            machine.countedBecause = inputs.environmentSetAside;
    }
    const std::optional<std::filesystem::path> runsFile =
        inputs.runs ? std::optional<std::filesystem::path>(inputs.runs->file) : std::nullopt;
    try {
        if (singleProcess) {
            writeSummary(std::cout, inputs.benchmarks, machine, runsFile, inputs.notes,
                         inputs.limits ? &*inputs.limits : nullptr);
            std::cout << "\n";
        }
        if (!inputs.rankStudies.empty()) {
            writeRankSummary(std::cout, inputs.rankStudies);
            std::cout << "\n";
        }
        // The summary is out before gnuplot takes its time.
        flushConsole();
        const DrawnCharts charts =
            drawCharts(inputs.benchmarks, machine, directory, command.timeLimit,
                       inputs.limits ? &*inputs.limits : nullptr, inputs.rankStudies);
        if (charts.files.empty()) {
            std::cout << "charts need gnuplot: sudo apt-get install gnuplot-nox\n";
        } else {
            std::cout << chartsLine(charts.files, directory) << "\n";
            for (const auto& note : charts.notes) std::cout << note << "\n";
        }
        flushConsole();
    } catch (const ChartError& failure) {
        std::cout.flush();
        complain(failure.what());
        for (const auto& line : failure.output) std::cerr << escapedControls(line) << "\n";
        return 1;
    } catch (const OutputError& failure) {
        complain(failure.what());
        return 1;
    }
    return 0;
}

}  // namespace

int runReport(int argc, char** argv) {
    reportOutputFailuresAsErrors();
    try {
        CommandLine command;
        try {
            command = commandLineOf(argc, argv);
        } catch (const UsageError& error) {
            complain(error.what());
            std::cerr << usage << "\n";
            return 2;
        }
        if (command.help) {
            std::cout << usage << "\n"
                      << "Summarises out_vector.csv, out_pi.csv and, when present, out_runs.csv, "
                         "out_environment.txt and out_limits.csv in DIR (default: the current "
                         "directory), and the rank studies of out_mpi_vector.csv and "
                         "out_mpi_pi.csv, which need none of the others, and "
                         "draws their charts there with gnuplot, which gets --time-limit seconds "
                         "(default "
                      << defaultChartTimeLimit.count() << ", or " << timeLimitVariable
                      << ") to draw them.\n";
            flushConsole();
            return 0;
        }
        return report(command);
    } catch (const OutputError& failure) {
        complain(failure.what());
        return 1;
    } catch (const OutOfMemory& failure) {
        complain(failure.what());
        return 1;
    } catch (const std::bad_alloc&) {
        complain("out of memory for the summary and the charts");
        return 1;
    } catch (const Interrupted& interruption) {
        // The temporary files are gone and gnuplot has ended: now stop as the
        // signal asked, so that whoever sent it sees it obeyed.
        complain("stopped by signal " + std::to_string(interruption.signal) +
                 " while gnuplot drew the charts; no chart was changed");
        std::cerr.flush();
        std::signal(interruption.signal, SIG_DFL);
        std::raise(interruption.signal);
        return 128 + interruption.signal;
    }
}
