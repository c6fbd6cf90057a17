#include "programs/sweep_command_line.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "benchmarks/kernel_registry.h"
#include "harness/command_process.h"
#include "harness/command_words.h"
#include "harness/kernel_name.h"
#include "harness/measurement_bounds.h"
#include "harness/printable_text.h"
#include "harness/value_list.h"

const char* const sweepUsage =
    "usage: omp-speedup-sweep [--benchmark NAME] [--sizes LIST] [--threads LIST]\n"
    "                         [--runs N] [--precision PCT [--max-runs N]] [--out DIR]\n"
    "                         [--json FILE] [--help]\n"
    "       omp-speedup-sweep --command 'PROGRAM ARGS...' [--shell] [--name NAME]\n"
    "                         [--command-output FILE] [--timeout SECONDS] [the options above\n"
    "                         but --benchmark]\n"
    "  --benchmark NAME  vector, pi, a kernel registered in this program (listed below),\n"
    "                    or all of them (default all)\n"
    "  --sizes LIST      sizes or ranges FIRST:LAST:STEP, comma-separated\n"
    "                    (default 100000:1000000:100000)\n"
    "  --threads LIST    team sizes or ranges FIRST:LAST[:STEP], comma-separated, from 2 to 1024\n"
    "                    (default 2 up to the larger of 9 and twice the processors)\n"
    "  --runs N          timed runs per measurement, serial and parallel (default 5)\n"
    "  --precision PCT   after the first runs, keep measuring until the 95% interval of the\n"
    "                    median is within PCT percent of it (from 5 runs on); measurements that\n"
    "                    do not settle are taken up again at the end and named if still unsettled\n"
    "  --max-runs N      the most runs a measurement takes in one turn under --precision,\n"
    "                    at least 5 (default four times --runs, at least 20)\n"
    "  --out DIR         where the files go, created if missing (default the current directory)\n"
    "  --json FILE       also write every timed run to FILE in Google Benchmark's JSON format\n"
    "  --command TEXT    measure this program, whole processes from start to end: the serial\n"
    "                    runs with OMP_NUM_THREADS=1, a team's with OMP_NUM_THREADS=team. Split\n"
    "                    into words at blanks, with '...', \"...\" and \\ quoting, and run without\n"
    "                    a shell. {size} in it takes each size of --sizes; without {size} there\n"
    "                    is one nominal size, 1, and no --sizes\n"
    "  --shell           run the command through /bin/sh -c instead (cmd.exe /d /s /c on\n"
    "                    Windows)\n"
    "  --name NAME       the name of its files, out_NAME.csv, and of its runs in out_runs.csv:\n"
    "                    letters, digits, '-' and '_' (default the program's base name, other\n"
    "                    characters made '_')\n"
    "  --command-output FILE  where the command's standard output and error go, emptied first\n"
    "                    (default discarded)\n"
    "  --timeout SECONDS end a run that takes longer, with its process group, and stop the study\n"
    "                    (default no limit)\n"
    "  --help            this text\n"
    "  --version         the program's version (alone on the command line)\n"
    "Each option that takes a value is also accepted as --option=value. A command that\n"
    "fails (a status other than 0, a signal, --timeout) stops the study, status 1.";

namespace {

std::string quotedText(const std::string& text) { return "\"" + escapedControls(text) + "\""; }

[[noreturn]] void misuse(const std::string& message) { throw SweepUsageError(message); }

// The list's own message after the option's name.
std::int64_t optionNumber(const std::string& option, const std::string& text, std::int64_t largest,
                          const char* what) {
    try {
        return wholeNumberIn(text, largest, what);
    } catch (const ValueListError& error) {
        misuse(option + ": " + error.what());
    }
}

struct ListRules {
    const char* option;
    ValueListRules list;
};

std::vector<int> expandedList(const std::string& text, const ListRules& rules) {
    try {
        return expandedValueList(text, rules.list);
    } catch (const ValueListError& error) {
        misuse(std::string(rules.option) + ": " + error.what());
    }
}

const char* const optionNames[] = {"--benchmark", "--sizes",     "--threads", "--runs",
                                   "--precision", "--max-runs", "--out",     "--json"};

// A percentage above 0 and at most 100, as a fraction.
double precisionFraction(const std::string& text) {
    char* end = nullptr;
    const double percent = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(percent))
        misuse("--precision: expected a percentage, found " + quotedText(text));
    if (percent <= 0 || percent > 100)
        misuse("--precision: " + text + " is not above 0 and at most 100 percent");
    return percent / 100;
}

}  // namespace

std::string sweepHelp() {
    std::string help = std::string(sweepUsage) +
                       "\nKernels:\n"
                       "  vector            vector addition (elements)\n"
                       "  pi                pi by the midpoint rule (steps)";
    for (const RegisteredKernel& kernel : registeredKernels()) {
        std::string name = kernel.name;
        if (name.size() < 16) name.resize(16, ' ');
        help += "\n  " + name + "  registered in this program (" + kernel.sizeWords + ")";
    }
    return help;
}

std::uint64_t vectorBytes(int size) {
    return static_cast<std::uint64_t>(bytesPerVectorElement) * static_cast<std::uint64_t>(size);
}

namespace {

const char* const commandOptionNames[] = {"--command", "--shell", "--name", "--command-output",
                                          "--timeout"};

// The options of a command study, taken out of the arguments; the rest is left
// for the study's options. Everything from --help on is left as it is: help
// wins over whatever follows it.
struct CommandOptions {
    std::map<std::string, std::string> values;  // "--shell" maps to ""
    std::vector<std::string> rest;
    bool sizesGiven = false;
    bool benchmarkGiven = false;
};

CommandOptions takeCommandOptions(const std::vector<std::string>& arguments) {
    CommandOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const std::string::size_type equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        if (name == "--help") {
            options.rest.insert(options.rest.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i),
                                arguments.end());
            break;
        }
        if (name == "--sizes") options.sizesGiven = true;
        if (name == "--benchmark") options.benchmarkGiven = true;
        if (std::find(std::begin(commandOptionNames), std::end(commandOptionNames), name) ==
            std::end(commandOptionNames)) {
            options.rest.push_back(argument);
            continue;
        }
        if (options.values.count(name) != 0) misuse(name + " given twice");
        if (name == "--shell") {
            if (equals != std::string::npos) misuse("--shell takes no value");
            options.values[name] = "";
            continue;
        }
        if (equals != std::string::npos) {
            options.values[name] = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size() && arguments[i + 1].compare(0, 2, "--") != 0) {
            options.values[name] = arguments[++i];
        } else {
            misuse(name + " needs a value");
        }
    }
    return options;
}

// Its rows and runs would be filed under the kernel's, in one file.
constexpr const char* takenByKernel = "is taken by a kernel registered in this program";

double timeoutSeconds(const std::string& text) {
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(seconds))
        misuse("--timeout: expected a number of seconds, found " + quotedText(text));
    if (seconds <= 0 || seconds > longestCommandTimeout)
        misuse("--timeout: " + text + " is not above 0 and at most a week (604800 s)");
    return seconds;
}

CommandStudyPlan commandPlan(const CommandOptions& options) {
    CommandStudyPlan plan;
    const auto valueOf = [&](const char* name) {
        const auto found = options.values.find(name);
        return found == options.values.end() ? std::string() : found->second;
    };
    plan.text = valueOf("--command");
    plan.shell = options.values.count("--shell") != 0;
    std::vector<std::string> words;
    try {
        words = commandWords(plan.text);
    } catch (const CommandWordsError& error) {
        // Through a shell the text is the shell's to read.
        if (!plan.shell) misuse("--command: " + std::string(error.what()) + " in " + quotedText(plan.text));
    }
    if (words.empty() && !plan.shell) misuse("--command: an empty command");
    if (plan.shell && plan.text.find_first_not_of(" \t\n\r") == std::string::npos)
        misuse("--command: an empty command");
    // '' or "" is a word with nothing in it: no program is named that, and the
    // study would find out only after rewriting its files.
    if (!words.empty() && std::all_of(words.begin(), words.end(),
                                      [](const std::string& word) { return word.empty(); }))
        misuse("--command: an empty command (every word of it is empty)");
    if (!plan.shell && !words.empty() && words[0].empty())
        misuse("--command: an empty program name (the first word is empty)");
    plan.words = plan.shell ? shellWords(plan.text) : words;

    const std::string name = valueOf("--name");
    if (options.values.count("--name") != 0) {
        const std::string problem = kernelNameProblem(name);
        if (!problem.empty()) misuse("--name: " + quotedText(name) + ": " + problem);
        if (findRegisteredKernel(name) != nullptr)
            misuse("--name: " + quotedText(name) + ": " + takenByKernel);
        plan.name = name;
    } else {
        plan.name = defaultCommandName(words.empty() ? std::string() : words[0]);
        std::string problem = kernelNameProblem(plan.name);
        if (problem.empty() && findRegisteredKernel(plan.name) != nullptr) problem = takenByKernel;
        if (!problem.empty())
            misuse("the command's name " + quotedText(plan.name) +
                   ", from its program: " + problem + "; give it another with --name");
    }
    if (options.values.count("--command-output") != 0) {
        const std::string file = valueOf("--command-output");
        if (file.empty()) misuse("--command-output: empty file name");
        plan.outputFile = std::filesystem::absolute(file).lexically_normal().string();
    }
    // The command runs where the study was started, whatever --out says.
    plan.workingDirectory = std::filesystem::current_path().string();
    if (options.values.count("--timeout") != 0) plan.timeoutSeconds = timeoutSeconds(valueOf("--timeout"));
    return plan;
}

}  // namespace

SweepCommand parseSweepCommand(const std::vector<std::string>& arguments, int nbProcessors) {
    const int lastDefaultTeam = std::min(std::max(9, 2 * nbProcessors), largestSweepTeam);
    const std::string defaultTeams = "2:" + std::to_string(lastDefaultTeam);
    CommandOptions options = takeCommandOptions(arguments);
    if (options.values.count("--command") == 0) {
        for (const char* name : commandOptionNames)
            if (options.values.count(name) != 0) misuse(std::string(name) + ": only with --command");
        return parseStudyCommand(arguments, defaultTeams, false);
    }
    if (options.benchmarkGiven)
        misuse("--benchmark: not with --command, which measures the command in place of our loops");
    CommandStudyPlan plan = commandPlan(options);
    const bool sized = takesSize(plan.words);
    if (sized && !options.sizesGiven)
        misuse(std::string("--command: it takes ") + sizePlaceholder + ", which needs --sizes");
    if (!sized && options.sizesGiven)
        misuse(std::string("--sizes: the command has no ") + sizePlaceholder +
               " to take them; without one it is measured at one nominal size");
    if (!sized) {
        options.rest.insert(options.rest.begin(), {"--sizes", "1"});
    }
    SweepCommand command = parseStudyCommand(options.rest, defaultTeams, false);
    if (command.help) return command;
    const std::string unavailable = commandsUnavailableReason();
    if (!unavailable.empty()) misuse("--command: " + unavailable);
    // A command study measures the command alone: the kernels registered in
    // the program are no part of it.
    command.vector = false;
    command.pi = false;
    command.kernels.clear();
    command.command = std::move(plan);
    return command;
}

SweepCommand parseStudyCommand(const std::vector<std::string>& arguments,
                               const std::string& defaultTeams, bool teamOfOneMeasured) {
    std::string benchmark = "all";
    std::string sizes = "100000:1000000:100000";
    std::string threads = defaultTeams;
    std::string runs = "5";
    std::string precision;
    std::string maxRuns;
    std::string out;
    std::string json;
    std::set<std::string> given;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const std::string::size_type equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        if (name == "--help") {
            if (equals != std::string::npos) misuse("--help takes no value");
            SweepCommand help;
            help.help = true;
            return help;
        }
        if (argument.compare(0, 2, "--") != 0 || argument == "--")
            misuse("unexpected argument " + quotedText(argument));
        if (std::find(std::begin(optionNames), std::end(optionNames), name) ==
            std::end(optionNames)) {
            misuse("unknown option " + quotedText(name));
        }
        if (!given.insert(name).second) misuse(name + " given twice");
        std::string value;
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size() && arguments[i + 1].compare(0, 2, "--") != 0) {
            value = arguments[++i];
        } else {
            misuse(name + " needs a value");
        }
        if (name == "--benchmark") benchmark = value;
        if (name == "--sizes") sizes = value;
        if (name == "--threads") threads = value;
        if (name == "--runs") runs = value;
        if (name == "--precision") precision = value;
        if (name == "--max-runs") maxRuns = value;
        if (name == "--out") {
            if (value.empty()) misuse("--out: empty directory name");
            out = value;
        }
        if (name == "--json") {
            if (value.empty()) misuse("--json: empty file name");
            json = value;
        }
    }

    SweepCommand command;
    if (benchmark == "vector") {
        command.pi = false;
    } else if (benchmark == "pi") {
        command.vector = false;
    } else if (benchmark == "all") {
        for (const RegisteredKernel& kernel : registeredKernels())
            command.kernels.push_back(kernel.name);
    } else if (findRegisteredKernel(benchmark) != nullptr) {
        command.vector = false;
        command.pi = false;
        command.kernels.push_back(benchmark);
    } else {
        std::string names;
        for (const RegisteredKernel& kernel : registeredKernels()) names += ", " + kernel.name;
        misuse("--benchmark: expected vector, pi" + names + " or all, found " + quotedText(benchmark));
    }
    command.study.sizes = expandedList(sizes, {"--sizes", {"size", largestSweepSize, true}});
    command.study.teamSizes =
        expandedList(threads, {"--threads", {"team", largestSweepTeam, false}});
    // A one-thread region is not the serial run, but the runs file files the
    // serial runs as a team of 1: a team of 1 would be taken for them.
    if (!teamOfOneMeasured &&
        std::find(command.study.teamSizes.begin(), command.study.teamSizes.end(), 1) !=
            command.study.teamSizes.end()) {
        misuse(
            "--threads: a team of 1 is not measured (the runs file keeps 1 for the serial "
            "runs); teams start at 2");
    }
    command.study.nbRuns =
        static_cast<int>(optionNumber("--runs", runs, largestSweepRuns, "count"));
    if (command.study.nbRuns < 1) misuse("--runs: count 0 is below 1");
    if (!maxRuns.empty() && precision.empty())
        misuse("--max-runs: only with --precision, which decides when more runs are needed");
    if (!precision.empty()) {
        SettlingRule& settling = command.study.settling;
        settling.precision = precisionFraction(precision);
        const std::int64_t defaultMaxRuns =
            4 * std::max<std::int64_t>(command.study.nbRuns, fewestRunsToSettle);
        settling.maxRuns = static_cast<int>(
            maxRuns.empty() ? std::min<std::int64_t>(defaultMaxRuns, largestSweepRuns)
                            : optionNumber("--max-runs", maxRuns, largestSweepRuns, "count"));
        if (settling.maxRuns < fewestRunsToSettle)
            misuse("--max-runs: " + std::to_string(settling.maxRuns) + " is below the " +
                   std::to_string(fewestRunsToSettle) + " runs it takes to call a measurement settled");
        if (settling.maxRuns < command.study.nbRuns)
            misuse("--max-runs: " + std::to_string(settling.maxRuns) + " is below --runs " +
                   std::to_string(command.study.nbRuns));
        settling.revisit = true;
    }
    command.sizesText = sizes;
    command.teamsText = threads;
    command.outDirectory = out;
    command.jsonFile = json;
    return command;
}

StudyConditions studyConditionsOf(const SweepCommand& command) {
    StudyConditions study;
    if (command.vector) study.benchmarks.push_back("vector");
    if (command.pi) study.benchmarks.push_back("pi");
    if (command.command) {
        study.benchmarks.push_back(command.command->name);
        study.command = command.command->text;
        study.commandShell = command.command->shell;
        study.kernelBuilds[command.command->name] = commandBuildValue;
    }
    study.benchmarks.insert(study.benchmarks.end(), command.kernels.begin(), command.kernels.end());
    for (const std::string& kernel : command.kernels) {
        const RegisteredKernel& registered = *findRegisteredKernel(kernel);
        study.kernelSizeWords[kernel] = registered.sizeWords;
        study.kernelBuilds[kernel] = registered.build;
        if (registered.schedule != LoopSchedule::undeclared)
            study.kernelSchedules[kernel] = registered.schedule == LoopSchedule::staticBlocks
                                                ? staticBlocksScheduleValue
                                                : otherScheduleValue;
    }
    study.sizes = command.sizesText;
    study.teams = command.teamsText;
    study.nbRuns = command.study.nbRuns;
    if (command.study.settling.precision > 0) {
        study.precision = command.study.settling.precision;
        study.maxRuns = command.study.settling.maxRuns;
    }
    return study;
}

void checkSweepFits(const SweepCommand& command, const MemoryLimit& memory,
                    const ThreadLimit& threads) {
    const int largestSize =
        *std::max_element(command.study.sizes.begin(), command.study.sizes.end());
    const std::uint64_t bytes = vectorBytes(largestSize);
    if (command.vector && memory.nbBytes != 0 && bytes > memory.nbBytes) {
        misuse("--sizes: the vectors of size " + std::to_string(largestSize) + " take " +
               std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB, more than the " +
               std::to_string(memory.nbBytes >> 20) + " MiB this process may use (" +
               memory.source + ")");
    }
    const int largestTeam =
        *std::max_element(command.study.teamSizes.begin(), command.study.teamSizes.end());
    if (threads.nbThreads != 0 && largestTeam > threads.nbThreads) {
        misuse("--threads: a team of " + std::to_string(largestTeam) +
               " is more threads than this system lets a process have: at most " +
               std::to_string(threads.nbThreads) + " (" + threads.source + ")");
    }
}
