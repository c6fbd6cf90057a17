#pragma once

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

// omp-speedup-report's command line: [--time-limit SECONDS] [DIR].

extern const char* const reportUsage;
// gnuplot's time may also be set in the environment, under this name.
extern const char* const reportTimeLimitVariable;

struct ReportCommand {
    std::filesystem::path directory;  // empty: the current directory
    std::chrono::milliseconds timeLimit;
    bool help = false;
};

// Misuse of the command line; the message names the problem in one line.
class ReportUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The command the arguments (without the program's name) ask for, with the
// time limit of `timeLimitSetting` (the environment variable's value, or
// null) unless --time-limit gives one. Throws ReportUsageError.
ReportCommand parseReportCommand(const std::vector<std::string>& arguments,
                                 const char* timeLimitSetting);
