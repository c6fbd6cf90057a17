#include "programs/sweep_command_line.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "benchmarks/kernel_registry.h"
#include "harness/measurement_bounds.h"
#include "harness/printable_text.h"
#include "harness/value_list.h"

const char* const sweepUsage =
    "usage: omp-speedup-sweep [--benchmark NAME] [--sizes LIST] [--threads LIST]\n"
    "                         [--runs N] [--precision PCT [--max-runs N]] [--out DIR]\n"
    "                         [--json FILE] [--help]\n"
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
    "  --help            this text\n"
    "  --version         the program's version (alone on the command line)\n"
    "Each option is also accepted as --name=value.";

namespace {

std::string quoted(const std::string& text) { return "\"" + escapedControls(text) + "\""; }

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
        misuse("--precision: expected a percentage, found " + quoted(text));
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

SweepCommand parseSweepCommand(const std::vector<std::string>& arguments, int nbProcessors) {
    const int lastDefaultTeam = std::min(std::max(9, 2 * nbProcessors), largestSweepTeam);
    return parseStudyCommand(arguments, "2:" + std::to_string(lastDefaultTeam), false);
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
            misuse("unexpected argument " + quoted(argument));
        if (std::find(std::begin(optionNames), std::end(optionNames), name) ==
            std::end(optionNames)) {
            misuse("unknown option " + quoted(name));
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
        misuse("--benchmark: expected vector, pi" + names + " or all, found " + quoted(benchmark));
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
    study.benchmarks.insert(study.benchmarks.end(), command.kernels.begin(), command.kernels.end());
    for (const std::string& kernel : command.kernels)
        study.kernelSizeWords[kernel] = findRegisteredKernel(kernel)->sizeWords;
    study.sizes = command.sizesText;
    study.teams = command.teamsText;
    study.nbRuns = command.study.nbRuns;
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
