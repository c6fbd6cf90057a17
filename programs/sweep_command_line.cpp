/*
 * Turns the arguments of the sweep into a checked SweepCommand, and that command into the
 * conditions a study records. The grammar built here drives both the parsing and the help.
 * sweepCommandOf reads the parsed options, through commandPlan when --command is given, through
 * studyCommandOf in either case, and through addStudyAxes last, because the axes are checked
 * against the final teams and kernels. Every problem found in an option's value is thrown as
 * SweepUsageError by misuse, and nothing here creates a file. Relative paths and the command's
 * working directory are resolved against the current directory, so the command must be built
 * before the process moves to --out.
 */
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
#include "harness/process_restart.h"
#include "harness/setting_child.h"
#include "harness/value_list.h"
#include "programs/vary_option.h"

namespace {

constexpr const char* sweepSynopsis =
    "usage: omp-speedup-sweep [--benchmark NAME] [--sizes LIST] [--threads LIST]\n"
    "                         [--runs N] [--precision PCT [--max-runs N]] [--out DIR]\n"
    "                         [--json FILE] [--help]\n"
    "       omp-speedup-sweep --command 'PROGRAM ARGS...' [--shell] [--name NAME]\n"
    "                         [--command-output FILE] [--timeout SECONDS] [the options above\n"
    "                         but --benchmark]";

// Shared by the options that make sense only for a command study, so that they all state the same
// requirement.
const OptionLink withCommand{"--command"};

// The two built-in kernels are written out by hand, and the registered ones are added from the
// registry in its order.
std::string kernelsHelp() {
    std::string help =
        "Kernels:\n"
        "  vector            vector addition (elements)\n"
        "  pi                pi by the midpoint rule (steps)";
    for (const RegisteredKernel& kernel : registeredKernels()) {
        std::string name = kernel.name;
        // Pads to the 16 columns the two fixed lines above use, so the descriptions line up. A
        // longer name is kept whole, since resize would cut it, and only pushes its own
        // description to the right.
        if (name.size() < 16) name.resize(16, ' ');
        help += "\n  " + name + "  registered in this program (" + kernel.sizeWords + ")";
    }
    return help;
}

}  // namespace

// rankStudy changes the help texts and whether --benchmark excludes --command; names, kinds and
// bounds are the same for both programs. A rule here bounds one option by itself. Limits that
// depend on two options, such as --max-runs against --runs, are checked in studyCommandOf.
std::vector<OptionRule> studyOptionRules(bool rankStudy) {
    OptionRule benchmark{"--benchmark", "NAME",
                         rankStudy
                             ? "vector, pi or all (default all)"
                             : "vector, pi, a kernel registered in this program (listed below),\n"
                               "or all of them (default all)",
                         ValueKind::text};
    // Only the sweep adds --command to these rules, in sweepGrammar, so only there is the
    // exclusion stated.
    if (!rankStudy)
        benchmark.excludes = {{"--command", "which measures the command in place of our loops"}};
    OptionRule runs{"--runs", "N", "timed runs per measurement, serial and parallel (default 5)",
                    ValueKind::count};
    runs.lowest = 1;
    runs.highest = largestSweepRuns;
    runs.valueWords = "count";
    OptionRule precision{
        "--precision", "PCT",
        rankStudy ? "after the first runs, keep measuring until the 95% interval of the\n"
                    "median is within PCT percent of it (from 5 runs on); measurements that\n"
                    "do not settle are named at the end"
                  : "after the first runs, keep measuring until the 95% interval of the\n"
                    "median is within PCT percent of it (from 5 runs on); measurements that\n"
                    "do not settle are taken up again at the end and named if still unsettled",
        ValueKind::decimal};
    precision.lowest = 0;
    // 0 must stay out: studyConditionsOf takes a precision of 0 to mean that none was asked for.
    precision.lowestIncluded = false;
    precision.highest = 100;
    precision.valueWords = "a percentage";
    precision.rangeWords = "above 0 and at most 100 percent";
    OptionRule maxRuns{"--max-runs", "N",
                       rankStudy
                           ? "the most runs a measurement takes under --precision, at least 5\n"
                             "(default four times --runs, at least 20)"
                           : "the most runs a measurement takes in one turn under --precision,\n"
                             "at least 5 (default four times --runs, at least 20)",
                       ValueKind::count};
    // No lower bound is set here. studyCommandOf refuses a value below fewestRunsToSettle or below
    // --runs, with a message that names the number it fell short of.
    maxRuns.highest = largestSweepRuns;
    maxRuns.valueWords = "count";
    maxRuns.needs = {{"--precision", "which decides when more runs are needed"}};
    OptionRule out{"--out", "DIR",
                   "where the files go, created if missing (default the current directory)",
                   ValueKind::nonEmptyText};
    out.valueWords = "directory name";
    OptionRule json{"--json", "FILE",
                    "also write every timed run to FILE in Google Benchmark's JSON format",
                    ValueKind::nonEmptyText};
    json.valueWords = "file name";
    return {
        benchmark,
        {"--sizes", "LIST",
         rankStudy ? "sizes or ranges FIRST:LAST:STEP, comma-separated, each the whole\n"
                     "problem split over the ranks (default 100000:1000000:100000)"
                   : "sizes or ranges FIRST:LAST:STEP, comma-separated\n"
                     "(default 100000:1000000:100000)",
         ValueKind::text},
        {"--threads", "LIST",
         rankStudy ? "team sizes of every rank, or ranges FIRST:LAST[:STEP], comma-separated,\n"
                     "from 1 to 1024 (default 1 up to the processors)"
                   : "team sizes or ranges FIRST:LAST[:STEP], comma-separated, from 2 to 1024\n"
                     "(default 2 up to the larger of 9 and twice the processors)",
         ValueKind::text},
        runs,
        precision,
        maxRuns,
        out,
        json,
    };
}

// Built by the lambda on the first call and kept for the life of the process, so callers may hold
// the reference. C++ makes the initialization of a local static safe when several threads call at
// once.
const OptionGrammar& sweepGrammar() {
    static const OptionGrammar grammar = [] {
        OptionGrammar sweep{"omp-speedup-sweep", sweepSynopsis, "", studyOptionRules(false), {}};
        OptionRule command{
            "--command", "TEXT",
            "measure this program, whole processes from start to end: the serial\n"
            "runs with OMP_NUM_THREADS=1, a team's with OMP_NUM_THREADS=team. Split\n"
            "into words at blanks, with '...', \"...\" and \\ quoting, and run without\n"
            "a shell. {size} in it takes each size of --sizes; without {size} there\n"
            "is one nominal size, 1, and no --sizes",
            ValueKind::text};
        OptionRule shell{"--shell", "",
                         "run the command through /bin/sh -c instead (cmd.exe /d /s /c on\n"
                         "Windows)"};
        shell.needs = {withCommand};
        OptionRule name{"--name", "NAME",
                        "the name of its files, out_NAME.csv, and of its runs in out_runs.csv:\n"
                        "letters, digits, '-' and '_' (default the program's base name, other\n"
                        "characters made '_')",
                        ValueKind::text};
        name.needs = {withCommand};
        OptionRule output{"--command-output", "FILE",
                          "where the command's standard output and error go, emptied first\n"
                          "(default discarded)",
                          ValueKind::nonEmptyText};
        output.valueWords = "file name";
        output.needs = {withCommand};
        OptionRule timeout{
            "--timeout", "SECONDS",
            "end a run that takes longer, with its process group, and stop the study\n"
            "(default no limit)",
            ValueKind::decimal};
        timeout.lowest = 0;
        // Leaves 0 free to mean "no limit", which is what commandPlan stores when --timeout is
        // absent.
        timeout.lowestIncluded = false;
        timeout.highest = longestCommandTimeout;
        timeout.valueWords = "a number of seconds";
        timeout.rangeWords = "above 0 and at most a week (604800 s)";
        timeout.needs = {withCommand};
        // The command's options follow the shared ones, with --vary last. The rules are copied in
        // here, so each must have all its fields set before this point.
        sweep.options.insert(sweep.options.end(),
                             {command, shell, name, output, timeout, varyOptionRule()});
        sweep.notes =
            "A command that fails (a status other than 0, a signal, --timeout) stops the "
            "study, status 1.";
        // Stores the function, not its text, so the registry is read when the function is called
        // rather than when the grammar is built.
        sweep.moreHelp = kernelsHelp;
        return sweep;
    }();
    return grammar;
}

namespace {

// Marked noreturn so that callers such as expandedList need no return value after a failure.
[[noreturn]] void misuse(const std::string& message) { throw SweepUsageError(message); }

// Escapes control characters, because the user's text goes into a message that must stay on one
// line and must not act on the terminal.
std::string quotedText(const std::string& text) { return "\"" + escapedControls(text) + "\""; }

// Expands a list such as 2:4 and puts the option's name in front of the reason when the list is
// refused, since the list code does not know which option it came from.
std::vector<int> expandedList(const char* option, const std::string& text,
                              const ValueListRules& rules) {
    try {
        return expandedValueList(text, rules);
    } catch (const ValueListError& error) {
        misuse(std::string(option) + ": " + error.what());
    }
}

}  // namespace

std::string sweepHelp() { return helpText(sweepGrammar()); }

// Both factors are widened before the multiplication. At the largest size, 2147483647, three float
// vectors of 4-byte elements take about 24 GiB, far beyond a 32-bit int.
std::uint64_t vectorBytes(int size) {
    return static_cast<std::uint64_t>(bytesPerVectorElement) * static_cast<std::uint64_t>(size);
}

namespace {

// Its rows and runs would be filed under the kernel's, in one file.
constexpr const char* takenByKernel = "is taken by a kernel registered in this program";

// Checks the command in full before any of the study is set up. Two word lists are in play: the
// local words, split from the user's text, give the default name, while plan.words is what
// takesSize later searches for the size placeholder.
CommandStudyPlan commandPlan(const ParsedOptions& options) {
    CommandStudyPlan plan;
    plan.text = options.text("--command");
    plan.shell = options.given("--shell");
    std::vector<std::string> words;
    try {
        // When the text cannot be split but --shell is given, the error is dropped and words stays
        // empty; the code below must therefore test for that before it looks at words[0].
        words = commandWords(plan.text);
    } catch (const CommandWordsError& error) {
        // Through a shell the text is the shell's to read.
        if (!plan.shell)
            misuse("--command: " + std::string(error.what()) + " in " + quotedText(plan.text));
    }
    if (words.empty() && !plan.shell) misuse("--command: an empty command");
    // With --shell an empty word list may only mean that the text could not be split, so emptiness
    // is judged on the text itself: nothing but blanks, tabs and line ends.
    if (plan.shell && plan.text.find_first_not_of(" \t\n\r") == std::string::npos)
        misuse("--command: an empty command");
    // '' or "" is a word with nothing in it: no program is named that, and the
    // study would find out only after rewriting its files.
    if (!words.empty() && std::all_of(words.begin(), words.end(),
                                      [](const std::string& word) { return word.empty(); }))
        misuse("--command: an empty command (every word of it is empty)");
    // Reached when a later word has text but the first has none, as in '' input.txt; the test
    // above catches only commands whose words are all empty.
    if (!plan.shell && !words.empty() && words[0].empty())
        misuse("--command: an empty program name (the first word is empty)");
    // Through a shell the words come from shellWords, given the whole text unsplit; otherwise they
    // are the words just checked.
    plan.words = plan.shell ? shellWords(plan.text) : words;

    if (options.given("--name")) {
        const std::string name = options.text("--name");
        const std::string problem = kernelNameProblem(name);
        if (!problem.empty()) misuse("--name: " + quotedText(name) + ": " + problem);
        // The name becomes part of a result file's name, so it must differ from that of every
        // registered kernel, even though a command study measures none of them.
        if (findRegisteredKernel(name) != nullptr)
            misuse("--name: " + quotedText(name) + ": " + takenByKernel);
        plan.name = name;
    } else {
        // Without --name the name comes from the first word, or from an empty string when the
        // shell's text could not be split. It passes the same two checks as a given name, but the
        // message says where it came from and points to --name, since the user never typed it.
        plan.name = defaultCommandName(words.empty() ? std::string() : words[0]);
        std::string problem = kernelNameProblem(plan.name);
        if (problem.empty() && findRegisteredKernel(plan.name) != nullptr) problem = takenByKernel;
        if (!problem.empty())
            misuse("the command's name " + quotedText(plan.name) +
                   ", from its program: " + problem + "; give it another with --name");
    }
    // Made absolute now, while the current directory is still the one the program started in;
    // later the same relative name would be looked up under --out.
    if (options.given("--command-output"))
        plan.outputFile =
            std::filesystem::absolute(options.text("--command-output")).lexically_normal().string();
    // The command runs where the study was started, whatever --out says.
    plan.workingDirectory = std::filesystem::current_path().string();
    // The 0 stands for no limit; the grammar refuses it as a value the user types.
    plan.timeoutSeconds = options.number("--timeout", 0);
    return plan;
}

}  // namespace

namespace {

// Every cell under each setting: the settings come from the environment of a
// process of their own, which a build without such processes cannot start. A
// schedule reaches only loops that leave theirs to the runtime: our two have
// such variants, a kernel of one's own must declare it.
void addStudyAxes(SweepCommand& command, const ParsedOptions& options, int nbProcessors) {
    // Needs the teams and kernels already settled in command: the teams go into the placement
    // facts, and every kernel left in the list is checked against a varied schedule.
    const auto given = options.repeated.find("--vary");
    if (given == options.repeated.end()) return;
    const std::string unavailable = settingChildrenUnavailableReason();
    if (!unavailable.empty()) misuse("--vary: " + unavailable);
    const std::vector<int> allowed = allowedProcessors();
    PlacementFacts facts;
    // Counts the processors this process may run on, which can be fewer than the machine has. An
    // empty list falls back to the count the caller passed.
    facts.nbPlaces = allowed.empty() ? nbProcessors : static_cast<int>(allowed.size());
    facts.teams = command.study.teamSizes;
    command.axes = studyAxesOf(given->second, facts);
    for (const StudyAxis& axis : command.axes) {
        // Only an axis that a runtime call sets needs the loops to follow the runtime's schedule;
        // other axes put no demand on the kernels.
        if (!setByRuntimeCall(axis.variable)) continue;
        command.study.runtimeSchedule = true;
        for (const std::string& kernel : command.kernels) {
            // The lookup cannot be null here: studyCommandOf fills the list only with names the
            // registry holds.
            if (findRegisteredKernel(kernel)->schedule == LoopSchedule::runtime) continue;
            misuse("--vary " + axis.variable + ": the kernel " + kernel +
                   " does not declare schedule(runtime) (its schedule() does not return "
                   "LoopSchedule::runtime), so the setting would not reach its loop; measure "
                   "it with --benchmark of another kernel, or declare it");
        }
    }
}

}  // namespace

SweepCommand sweepCommandOf(const ParsedOptions& options, int nbProcessors) {
    // With 4 processors this is max(9, 8) = 9, so the default teams are 2:9; with 16 it is 32;
    // with 600 the 1200 is cut to 1024, since --threads would refuse a larger team.
    const int lastDefaultTeam = std::min(std::max(9, 2 * nbProcessors), largestSweepTeam);
    const std::string defaultTeams = "2:" + std::to_string(lastDefaultTeam);
    if (!options.given("--command")) {
        SweepCommand command = studyCommandOf(options, defaultTeams, defaultStudySizes, false);
        addStudyAxes(command, options, nbProcessors);
        return command;
    }
    CommandStudyPlan plan = commandPlan(options);
    // Decides how --sizes is treated: a command with the placeholder must be given sizes, and one
    // without it must not, or the same run would be repeated under different sizes.
    const bool sized = takesSize(plan.words);
    if (sized && !options.given("--sizes"))
        misuse(std::string("--command: it takes ") + sizePlaceholder + ", which needs --sizes");
    if (!sized && options.given("--sizes"))
        misuse(std::string("--sizes: the command has no ") + sizePlaceholder +
               " to take them; without one it is measured at one nominal size");
    // The "1" is the nominal size of a command that takes none. --benchmark cannot be present, so
    // studyCommandOf chooses "all" and fills in our loops and kernels, which are taken out again
    // below.
    SweepCommand command =
        studyCommandOf(options, defaultTeams, sized ? defaultStudySizes : "1", false);
    const std::string unavailable = commandsUnavailableReason();
    if (!unavailable.empty()) misuse("--command: " + unavailable);
    // A command study measures the command alone: the kernels registered in
    // the program are no part of it.
    command.vector = false;
    command.pi = false;
    command.kernels.clear();
    command.command = std::move(plan);
    // Must follow the clearing of the kernels; otherwise varying a schedule could be refused
    // because of a registered kernel that this study does not measure.
    addStudyAxes(command, options, nbProcessors);
    return command;
}

// The index counts from 0 and the file names from 1: runs.json at index 0 gives
// runs-setting-1.json, and a/b.tar.gz at index 1 gives a/b.tar-setting-2.gz, since only the last
// dot counts.
std::string settingJsonFile(const std::string& jsonFile, std::size_t index) {
    const std::string suffix = "-setting-" + std::to_string(index + 1);
    const std::size_t slash = jsonFile.find_last_of("/\\");
    const std::size_t dot = jsonFile.rfind('.');
    // Three cases have no extension to insert before, so the suffix goes at the end: no dot at
    // all; a dot that belongs to a directory, as in out.d/runs; and a dot that starts the file
    // name, as in .json or out/.json, which would otherwise leave a name made of the suffix and
    // the extension alone.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        return jsonFile + suffix;
    return jsonFile.substr(0, dot) + suffix + jsonFile.substr(dot);
}

SweepCommand parseSweepCommand(const std::vector<std::string>& arguments, int nbProcessors) {
    const ParsedOptions options = parseOptions(sweepGrammar(), arguments);
    // Help and version requests return before the study's values are read, so checks such as those
    // on the lists cannot turn them into an error.
    if (options.help || options.version) {
        SweepCommand asked;
        asked.help = options.help;
        return asked;
    }
    return sweepCommandOf(options, nbProcessors);
}

// Reads the options that any study shares. It knows nothing of --command or --vary, which
// sweepCommandOf deals with before and after the call.
SweepCommand studyCommandOf(const ParsedOptions& options, const std::string& defaultTeams,
                            const std::string& defaultSizes, bool teamOfOneMeasured) {
    const std::string benchmark = options.text("--benchmark", "all");
    const std::string sizes = options.text("--sizes", defaultSizes);
    const std::string threads = options.text("--threads", defaultTeams);

    SweepCommand command;
    // vector and pi both start out true, so each branch switches off what was not chosen, and
    // "all" only has to add the registered kernels.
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
        misuse("--benchmark: expected vector, pi" + names + " or all, found " +
               quotedText(benchmark));
    }
    // Sizes and teams are expanded to plain values here, each under its own upper bound; the text
    // as written is kept apart for the record.
    command.study.sizes = expandedList("--sizes", sizes, {"size", largestSweepSize, true});
    command.study.teamSizes = expandedList("--threads", threads, {"team", largestSweepTeam, false});
    // A one-thread region is not the serial run, but the runs file files the
    // serial runs as a team of 1: a team of 1 would be taken for them.
    if (!teamOfOneMeasured &&
        std::find(command.study.teamSizes.begin(), command.study.teamSizes.end(), 1) !=
            command.study.teamSizes.end()) {
        misuse(
            "--threads: a team of 1 is not measured (the runs file keeps 1 for the serial "
            "runs); teams start at 2");
    }
    // The cast loses nothing: the grammar accepts only a count from 1 to largestSweepRuns.
    command.study.nbRuns = static_cast<int>(options.number("--runs", 5));
    if (options.given("--precision")) {
        SettlingRule& settling = command.study.settling;
        // Given in percent, held as a fraction: 2.5 becomes 0.025.
        settling.precision = options.number("--precision", 0) / 100;
        // Four times --runs, counted as at least fewestRunsToSettle. With that at 5, --runs 3
        // gives 20 and --runs 10 gives 40; --runs 30000 would give 120000 and is held to 100000
        // below.
        const std::int64_t defaultMaxRuns =
            4 * std::max<std::int64_t>(command.study.nbRuns, fewestRunsToSettle);
        settling.maxRuns = static_cast<int>(options.number(
            "--max-runs",
            static_cast<double>(std::min<std::int64_t>(defaultMaxRuns, largestSweepRuns))));
        if (settling.maxRuns < fewestRunsToSettle)
            misuse("--max-runs: " + std::to_string(settling.maxRuns) + " is below the " +
                   std::to_string(fewestRunsToSettle) +
                   " runs it takes to call a measurement settled");
        // Only a given --max-runs can fail this, as in --runs 10 --max-runs 8. The default is at
        // least --runs, even when held to largestSweepRuns, because --runs has the same upper
        // bound.
        if (settling.maxRuns < command.study.nbRuns)
            misuse("--max-runs: " + std::to_string(settling.maxRuns) + " is below --runs " +
                   std::to_string(command.study.nbRuns));
        settling.revisit = true;
    }
    // Kept as text, with the default when the option was absent, so that the record shows the
    // short range rather than every value in it.
    command.sizesText = sizes;
    command.teamsText = threads;
    command.outDirectory = options.text("--out");
    command.jsonFile = options.text("--json");
    return command;
}

StudyConditions studyConditionsOf(const SweepCommand& command) {
    StudyConditions study;
    if (command.vector) study.benchmarks.push_back("vector");
    if (command.pi) study.benchmarks.push_back("pi");
    // The command's name is also the key of its build entry. It cannot clash with a kernel's
    // entry, as commandPlan refuses the names of registered kernels.
    if (command.command) {
        study.benchmarks.push_back(command.command->name);
        study.command = command.command->text;
        study.commandShell = command.command->shell;
        study.kernelBuilds[command.command->name] = commandBuildValue;
    }
    study.benchmarks.insert(study.benchmarks.end(), command.kernels.begin(), command.kernels.end());
    for (const std::string& kernel : command.kernels) {
        // Dereferenced without a check, which holds as long as command.kernels carries only
        // registered names, as studyCommandOf ensures.
        const RegisteredKernel& registered = *findRegisteredKernel(kernel);
        study.kernelSizeWords[kernel] = registered.sizeWords;
        study.kernelBuilds[kernel] = registered.build;
        // A kernel that declares no schedule gets no entry at all. One that declares static blocks
        // is recorded as such, and any other declaration, runtime included, gets the common other
        // value.
        if (registered.schedule != LoopSchedule::undeclared)
            study.kernelSchedules[kernel] = registered.schedule == LoopSchedule::staticBlocks
                                                ? staticBlocksScheduleValue
                                                : otherScheduleValue;
    }
    study.sizes = command.sizesText;
    study.teams = command.teamsText;
    study.nbRuns = command.study.nbRuns;
    // Without --precision both fields are left as they are, so the record does not claim a limit
    // on runs that played no part. The precision is recorded as a fraction, not in percent.
    if (command.study.settling.precision > 0) {
        study.precision = command.study.settling.precision;
        study.maxRuns = command.study.settling.maxRuns;
    }
    return study;
}

void checkSweepFits(const SweepCommand& command, const MemoryLimit& memory,
                    const ThreadLimit& threads) {
    // Dereferencing the result requires a list with at least one value; the same holds for the
    // teams below.
    const int largestSize =
        *std::max_element(command.study.sizes.begin(), command.study.sizes.end());
    const std::uint64_t bytes = vectorBytes(largestSize);
    // Applies only when the vector benchmark is measured, as the other loops' memory is not known
    // here. The need is rounded up to whole MiB and the limit down, so the message always shows a
    // need larger than the limit: 12000000 bytes reads as 12 MiB against a limit of 11.
    if (command.vector && memory.nbBytes != 0 && bytes > memory.nbBytes) {
        misuse("--sizes: the vectors of size " + std::to_string(largestSize) + " take " +
               std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB, more than the " +
               std::to_string(memory.nbBytes >> 20) + " MiB this process may use (" +
               memory.source + ")");
    }
    const int largestTeam =
        *std::max_element(command.study.teamSizes.begin(), command.study.teamSizes.end());
    // Checked for every kind of study, a command's included, though its threads belong to another
    // process. A team exactly at the limit passes.
    if (threads.nbThreads != 0 && largestTeam > threads.nbThreads) {
        misuse("--threads: a team of " + std::to_string(largestTeam) +
               " is more threads than this system lets a process have: at most " +
               std::to_string(threads.nbThreads) + " (" + threads.source + ")");
    }
}
