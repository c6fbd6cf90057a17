/*
 * Describes the report's command line as an option table and turns parsed options into a
 * ReportCommand. The time limit comes from the option, else from the environment setting, else
 * from the default, and both given forms are checked against the same rule. Callers may parse by
 * themselves and hand the result to reportCommandOf(), or let parseReportCommand() do both steps.
 */
#include "programs/report_command_line.h"

#include <cmath>

#include "harness/result_files.h"
#include "harness/result_formats.h"
#include "harness/run_conditions.h"
#include "report/charts/chart_drawing.h"

const char* const reportTimeLimitVariable = "SPEEDUP_REPORT_TIME_LIMIT";

namespace {

// A week: beyond any chart, and well inside what the clocks can count.
constexpr double longestTimeLimit = 7 * 86400;
// gnuplot takes a good part of a second to start and draw its first chart:
// a shorter limit would only ever stop it.
constexpr double shortestTimeLimit = 1;

std::string reportAbout() {
    return std::string("Summarises ") + vectorFileFormat.fileName + ", " + piFileFormat.fileName +
           " and, when present, " + runsFileFormat.fileName + ",\n" + environmentFileName +
           " and " + limitsFileFormat.fileName +
           " in DIR (default: the current directory), and the rank\nstudies of " +
           mpiVectorFileFormat.fileName + " and " + mpiPiFileFormat.fileName +
           ", which need none of the others, and\ndraws their charts there with gnuplot.";
}

// Rounds to the nearest millisecond, so 1.5 gives 1500 and a product a hair below a whole number
// loses nothing. The longest limit, 604800 seconds, is 604800000 here, far inside a long long.
std::chrono::milliseconds millisecondsOf(double seconds) {
    return std::chrono::milliseconds(static_cast<long long>(std::llround(seconds * 1000)));
}

}  // namespace

const OptionGrammar& reportGrammar() {
    // The grammar keeps bare pointers into these two strings, so they are static like it and built
    // before it; as plain locals they would leave it dangling after the first call.
    static const std::string about = reportAbout();
    static const std::string timeLimitHelp =
        "the seconds gnuplot gets to draw the charts, from 1 to 604800 (default " +
        std::to_string(defaultChartTimeLimit.count()) + ",\nor " + reportTimeLimitVariable +
        " in the environment)";
    static const OptionGrammar grammar = [] {
        OptionRule timeLimit{"--time-limit", "SECONDS", timeLimitHelp.c_str(), ValueKind::decimal};
        // Both ends are accepted, since lowestIncluded stays true. The bounds are also spelled out
        // as 1 and 604800 in the help and in valueWords, so a change here must be made there too.
        timeLimit.lowest = shortestTimeLimit;
        timeLimit.highest = longestTimeLimit;
        // rangeWords is left empty, so 0.5 is refused in these same words as a malformed value
        // would be.
        timeLimit.valueWords = "a number of seconds from 1 to 604800";
        OptionGrammar report{"omp-speedup-report",
                             "usage: omp-speedup-report [--time-limit SECONDS] [DIR]",
                             about.c_str(),
                             {timeLimit},
                             {0, 1, "", "expected at most one directory"}};
        report.notes =
            "After \"--\", every argument is the directory, even one starting with \"-\".";
        return report;
    }();
    return grammar;
}

ReportCommand reportCommandOf(const ParsedOptions& options, const char* timeLimitSetting) {
    ReportCommand command;
    command.timeLimit = defaultChartTimeLimit;
    // The grammar allows at most one operand, so the first is the only one; without it the path
    // stays empty, meaning the current directory.
    if (!options.operands.empty()) command.directory = options.operands[0];
    if (options.given("--time-limit")) {
        command.timeLimit = millisecondsOf(options.number("--time-limit", 0));
    } else if (timeLimitSetting != nullptr && *timeLimitSetting != '\0') {
        // The option wins: a setting it overrides is not read, so it cannot be wrong.
        command.timeLimit = millisecondsOf(checkedNumber(
            ruleOf(reportGrammar(), "--time-limit"), timeLimitSetting, reportTimeLimitVariable));
    }
    return command;
}

ReportCommand parseReportCommand(const std::vector<std::string>& arguments,
                                 const char* timeLimitSetting) {
    const ParsedOptions options = parseOptions(reportGrammar(), arguments);
    // Answered before the setting is looked at, so a malformed environment value cannot keep
    // anyone from the help.
    if (options.help || options.version) {
        ReportCommand asked;
        // timeLimit has no initial value of its own, so it is set on this path too.
        asked.timeLimit = defaultChartTimeLimit;
        asked.help = options.help;
        return asked;
    }
    return reportCommandOf(options, timeLimitSetting);
}
