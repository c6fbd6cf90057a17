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
// gnuplot takes a good part of a second to start and draw its first chart:
// a shorter limit would only ever stop it.
constexpr double shortestTimeLimit = 1;

std::chrono::milliseconds timeLimitFrom(const std::string& text, const std::string& source) {
    double seconds = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, seconds);
    if (error != std::errc() || end != last || text.empty() || !(seconds >= shortestTimeLimit) ||
        seconds > longestTimeLimit) {
        throw ReportUsageError(source + ": expected a number of seconds from " +
                               std::to_string(static_cast<long>(shortestTimeLimit)) + " to " +
                               std::to_string(static_cast<long>(longestTimeLimit)) + ", found \"" +
                               text + "\"");
    }
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000 + 0.5));
}

}  // namespace

ReportCommand parseReportCommand(const std::vector<std::string>& arguments,
                                 const char* timeLimitSetting) {
    ReportCommand command;
    command.timeLimit = defaultChartTimeLimit;
    bool optionsOver = false;
    bool timeLimitGiven = false;
    std::optional<std::filesystem::path> directory;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool timeLimitWithValue = argument.rfind("--time-limit=", 0) == 0;
        if (!optionsOver && (argument == "-h" || argument == "--help")) {
            command.help = true;
        } else if (!optionsOver && (argument == "--time-limit" || timeLimitWithValue)) {
            if (timeLimitGiven) throw ReportUsageError("--time-limit given twice");
            if (!timeLimitWithValue && i + 1 == arguments.size())
                throw ReportUsageError("--time-limit needs a number of seconds");
            const std::string value = timeLimitWithValue
                                          ? argument.substr(std::string("--time-limit=").size())
                                          : arguments[++i];
            command.timeLimit = timeLimitFrom(value, "--time-limit");
            timeLimitGiven = true;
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
    // The option wins: a setting it overrides is not read, so it cannot be wrong.
    if (!timeLimitGiven && timeLimitSetting != nullptr && *timeLimitSetting != '\0')
        command.timeLimit = timeLimitFrom(timeLimitSetting, reportTimeLimitVariable);
    return command;
}
