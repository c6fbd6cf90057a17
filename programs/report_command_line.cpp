#include "programs/report_command_line.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <system_error>

#include "report/charts/chart_drawing.h"

const char* const reportUsage = "usage: omp-speedup-report [--time-limit SECONDS] [DIR]";
const char* const reportTimeLimitVariable = "SPEEDUP_REPORT_TIME_LIMIT";

namespace {

// A week: beyond any chart, and well inside what the clocks can count.
constexpr double longestTimeLimit = 7 * 86400;

std::chrono::milliseconds timeLimitFrom(const std::string& text, const std::string& source) {
    double seconds = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, seconds);
    if (error != std::errc() || end != last || text.empty() || !(seconds > 0) ||
        seconds > longestTimeLimit) {
        throw ReportUsageError(source + ": expected a number of seconds above 0 and at most " +
                               std::to_string(static_cast<long>(longestTimeLimit)) + ", found \"" +
                               text + "\"");
    }
    // A limit above 0 never rounds down to none: gnuplot would be stopped
    // before it began.
    return std::chrono::milliseconds(std::max(1LL, static_cast<long long>(seconds * 1000 + 0.5)));
}

}  // namespace

ReportCommand parseReportCommand(const std::vector<std::string>& arguments,
                                 const char* timeLimitSetting) {
    ReportCommand command;
    command.timeLimit = defaultChartTimeLimit;
    if (timeLimitSetting != nullptr && *timeLimitSetting != '\0') {
        command.timeLimit = timeLimitFrom(timeLimitSetting, reportTimeLimitVariable);
    }
    bool optionsOver = false;
    std::optional<std::filesystem::path> directory;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!optionsOver && (argument == "-h" || argument == "--help")) {
            command.help = true;
        } else if (!optionsOver && argument == "--time-limit") {
            if (i + 1 == arguments.size())
                throw ReportUsageError("--time-limit needs a number of seconds");
            command.timeLimit = timeLimitFrom(arguments[++i], "--time-limit");
        } else if (!optionsOver && argument == "--") {
            optionsOver = true;
        } else if (!optionsOver && argument.size() > 1 && argument[0] == '-') {
            throw ReportUsageError("unknown option " + argument);
        } else if (directory) {
            throw ReportUsageError("expected at most one directory");
        } else {
            directory = argument;
        }
    }
    if (directory) command.directory = *directory;
    return command;
}
