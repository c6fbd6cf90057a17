#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchmarks/command_benchmark.h"
#include "benchmarks/sweep.h"
#include "harness/memory_limit.h"
#include "harness/run_conditions.h"
#include "harness/study_axes.h"
#include "harness/thread_limit.h"
#include "harness/value_list.h"
#include "programs/option_grammar.h"

// omp-speedup-sweep's command line: which benchmarks, the study, where the
// files go.

inline constexpr int largestSweepTeam = 1024;
// The result files hold sizes as signed 32-bit integers.
inline constexpr int largestSweepSize = 2147483647;
// A list may hold this many values once its ranges are expanded.
inline constexpr std::size_t largestSweepList = largestValueList;
// Runs per measurement: enough for any statistic, and few enough that the
// runs of one measurement, held until its median is taken, fit in memory.
inline constexpr int largestSweepRuns = 100000;
// The sizes measured when --sizes is not given.
inline constexpr const char* defaultStudySizes = "100000:1000000:100000";

struct SweepCommand {
    bool help = false;
    bool vector = true;
    bool pi = true;
    // Kernels registered in this program (OMP_SPEEDUP_REGISTER_KERNEL), by
    // name, measured after the project's own.
    std::vector<std::string> kernels;
    Study study;
    // The lists as the user wrote them (or the defaults), ranges unexpanded,
    // for the record of the run.
    std::string sizesText;
    std::string teamsText;
    std::string outDirectory;  // empty: the current directory
    std::string jsonFile;      // empty: none; else relative to the current directory
    // A user's program measured whole in place of our loops (--command).
    std::optional<CommandStudyPlan> command;
    // The settings every cell is measured under (--vary): none for a study
    // as the environment sets it.
    StudyAxes axes;
};

// With --vary, the JSON file of the setting at index (from 0): the file asked
// for with "-setting-N" before its extension, one file per setting, so that a
// tool comparing two files of benchmarks can compare two settings.
std::string settingJsonFile(const std::string& jsonFile, std::size_t index);

// How long --timeout may be: a week.
inline constexpr double longestCommandTimeout = 7 * 24 * 3600.0;

// Misuse of the command line; the message names the problem in one line.
using SweepUsageError = UsageError;

// The options of a study of our loops, the sweep's and the rank study's, whose
// help differs where the rank study splits its sizes over the ranks.
std::vector<OptionRule> studyOptionRules(bool rankStudy);

// The study's options and those of a command study (--command, --shell,
// --name, --command-output, --timeout), which need --command, and which
// --benchmark may not join.
const OptionGrammar& sweepGrammar();

// The help, then the kernels this program can measure with what their sizes
// count, its own two first.
std::string sweepHelp();

// The command the options ask for. The default teams run from 2 up to the
// larger of 9 and twice nbProcessors. With --command, the study of that
// command: --sizes only for a command that takes {size}, which, without
// --sizes, is measured at the one nominal size 1. The output file is made
// absolute, from the directory the program starts in. Throws SweepUsageError.
SweepCommand sweepCommandOf(const ParsedOptions& options, int nbProcessors);

// The arguments (without the program's name) parsed with sweepGrammar(), then
// sweepCommandOf; help is set when asked for. Throws SweepUsageError.
SweepCommand parseSweepCommand(const std::vector<std::string>& arguments, int nbProcessors);

// The study's options for any program: the teams measured when --threads is
// not given, the sizes when --sizes is not, and whether a team of 1 may be
// asked for (where the runs file can tell it from the serial runs).
SweepCommand studyCommandOf(const ParsedOptions& options, const std::string& defaultTeams,
                            const std::string& defaultSizes, bool teamOfOneMeasured);

// The study as out_environment.txt records it: the benchmarks measured, the
// lists as given and the runs.
StudyConditions studyConditionsOf(const SweepCommand& command);

// Throws SweepUsageError when the vectors of the largest size would not fit in
// the memory the process may use, or the largest team is more threads than
// the process may have. A limit of 0 states nothing and passes everything.
void checkSweepFits(const SweepCommand& command, const MemoryLimit& memory,
                    const ThreadLimit& threads);

// The bytes the vector benchmark holds at one size: three float vectors.
std::uint64_t vectorBytes(int size);
