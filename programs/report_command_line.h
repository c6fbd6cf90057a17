#pragma once

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "programs/option_grammar.h"

// omp-speedup-report's command line: [--time-limit SECONDS] [DIR].

const OptionGrammar& reportGrammar();

// gnuplot's time may also be set in the environment, under this name.
extern const char* const reportTimeLimitVariable;

struct ReportCommand {
    std::filesystem::path directory;  // empty: the current directory
    std::chrono::milliseconds timeLimit;
    bool help = false;
};

// Misuse of the command line; the message names the problem in one line.
using ReportUsageError = UsageError;

// The command the arguments (without the program's name) ask for, with the
// time limit of `timeLimitSetting` (the environment variable's value, or
// null) unless --time-limit gives one. Throws ReportUsageError.
ReportCommand reportCommandOf(const ParsedOptions& options, const char* timeLimitSetting);

// The arguments (without the program's name) parsed with reportGrammar(), then
// reportCommandOf; help is set when asked for.
ReportCommand parseReportCommand(const std::vector<std::string>& arguments,
                                 const char* timeLimitSetting);
