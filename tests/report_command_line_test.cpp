/*
 * Checks how parseReportCommand turns an argument list and an optional environment setting into a
 * ReportCommand, or refuses them with a ReportUsageError. A table of cases feeds one parameterised
 * test, which takes one of two paths. A row with an error text must throw exactly that message,
 * and a row without one must return the expected help flag, directory and time limit. The setting
 * is passed in as a plain argument, so the cases neither read nor change the real environment and
 * share no state that changes between them.
 */
#include "programs/report_command_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "report/charts/chart_drawing.h"

namespace {

using std::chrono::milliseconds;

// One row of the table, filled by position: a field added or moved in the middle shifts the
// meaning of the values in the rows below, so both must change together.
struct CommandCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char* description;
    // What follows the program's name on the command line: the first element is already an
    // argument, and an empty list means the program was started bare.
    std::vector<std::string> arguments;
    // The empty string is a case apart from nullptr, though both come to the default limit.
    const char* timeLimitSetting;  // SPEEDUP_REPORT_TIME_LIMIT's value, nullptr when unset
    // What the command comes to; ignored when error is set.
    bool help;
    // Stays empty when no directory was named, and also when help is asked for: "results" beside
    // "--help" still expects "".
    std::string directory;
    // Held in milliseconds although the command line speaks in seconds: "1.5" is expected as 1500,
    // and "1.0006", which is 1000.6 ms, as 1001.
    milliseconds timeLimit;
    // Also selects the path the test takes, so a refusal with an empty message can't be expressed
    // as a row.
    std::string error;  // the message of the misuse, "" when none
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CommandCase. Without it a failing case would be shown as a dump of the struct's bytes and not by
// its description.
void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.description; }

// Needs no set-up of its own: it exists to give the test GetParam() and to tie the instantiation
// below to it by name.
class ReportCommandLine : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ReportCommandLine, ComesToTheCommandOrNamesTheMisuse) {
    const CommandCase& c = GetParam();
    // Rows that expect a refusal are settled wholly inside this branch.
    if (!c.error.empty()) {
        try {
            // The result is dropped because only the throw matters here.
            parseReportCommand(c.arguments, c.timeLimitSetting);
            // Reached only when nothing was thrown; it records a failure without throwing, so the
            // handler below doesn't run.
            ADD_FAILURE() << "accepted";
        } catch (const ReportUsageError& error) {
            // The whole message is compared, including the value as it was typed: "1e9" must come
            // back as "1e9", not as 1000000000. An exception of another type isn't caught here and
            // fails the test through GoogleTest.
            EXPECT_EQ(std::string(error.what()), c.error);
        }
        // The remaining fields of such a row are fillers: "VariableOfZero" passes "results" yet
        // has "" as its directory, which the checks below would reject.
        return;
    }
    // No handler surrounds this call, so an unexpected refusal ends the case as a failure before
    // any field is looked at.
    const ReportCommand command = parseReportCommand(c.arguments, c.timeLimitSetting);
    // These checks are EXPECT and not ASSERT, so one run shows each field that differs.
    EXPECT_EQ(command.help, c.help);
    EXPECT_EQ(command.directory.string(), c.directory);
    // count() drops the unit, so this holds only while the command also counts in milliseconds.
    EXPECT_EQ(command.timeLimit.count(), c.timeLimit.count());
}

// Taken from the charts' own constant, so the rows follow when the default changes.
const milliseconds byDefault = defaultChartTimeLimit;
// Shared by the option's and the variable's messages, which put their source in front and the
// quoted value behind, hence the blank at the end. Both bounds are allowed: 1 and 604800 (7 x 24 x
// 3600) pass, 0.999 and 604800.5 don't.
const std::string bounds = "expected a number of seconds from 1 to 604800, found ";

// The rows also fix less obvious rules. The word after "--time-limit" is its value even with a
// leading dash, so "-5" is out of bounds and not an unknown option. An empty value is a misuse in
// the option but not in the variable. Giving the option twice is refused even when the two
// spellings are mixed. "--time" isn't taken as short for "--time-limit", and a lone "-" is a
// directory. "--" ends the options but not the count of directories: "a", "--", "b" is one too
// many. The lambda at the end names each case by its description.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportCommandLine,
    ::testing::Values(
        CommandCase{"Defaults", {}, nullptr, false, "", byDefault, ""},
        CommandCase{"ADirectory", {"results"}, nullptr, false, "results", byDefault, ""},
        CommandCase{"Help", {"--help"}, nullptr, true, "", byDefault, ""},
        CommandCase{"ShortHelp", {"-h"}, nullptr, true, "", byDefault, ""},
        // Help wins over whatever is beside it.
        CommandCase{"HelpBesideADirectory", {"results", "--help"}, nullptr, true, "", byDefault, ""},
        CommandCase{"HelpBesideAMistake", {"--time-limit", "0", "-h"}, nullptr, true, "", byDefault, ""},
        CommandCase{"TimeLimitInSeconds",
                    {"--time-limit", "90", "results"},
                    nullptr,
                    false,
                    "results",
                    milliseconds(90000),
                    ""},
        CommandCase{"TimeLimitAfterTheDirectory",
                    {"results", "--time-limit", "1.5"},
                    nullptr,
                    false,
                    "results",
                    milliseconds(1500),
                    ""},
        CommandCase{"TimeLimitToTheNearestMillisecond",
                    {"--time-limit", "1.0006"},
                    nullptr,
                    false,
                    "",
                    milliseconds(1001),
                    ""},
        CommandCase{"TheShortestTimeLimit",
                    {"--time-limit", "1"},
                    nullptr,
                    false,
                    "",
                    milliseconds(1000),
                    ""},
        // gnuplot could never draw within it: refused before anything is read.
        CommandCase{"ATimeLimitBelowASecond",
                    {"--time-limit", "0.999"},
                    nullptr,
                    false,
                    "",
                    byDefault,
                    "--time-limit: " + bounds + "\"0.999\""},
        CommandCase{"ATimeLimitOfATenThousandthOfASecond",
                    {"--time-limit", "0.0001"},
                    nullptr,
                    false,
                    "",
                    byDefault,
                    "--time-limit: " + bounds + "\"0.0001\""},
        CommandCase{"TheLongestTimeLimit",
                    {"--time-limit", "604800"},
                    nullptr,
                    false,
                    "",
                    milliseconds(604800000),
                    ""},
        CommandCase{"TimeLimitFromTheVariable", {}, "1.5", false, "", milliseconds(1500), ""},
        CommandCase{"AnEmptyVariableCountsAsUnset", {}, "", false, "", byDefault, ""},
        // The variable is not read when the option overrides it.
        CommandCase{"TheOptionOverABrokenVariable",
                    {"--time-limit", "5", "results"},
                    "abc",
                    false,
                    "results",
                    milliseconds(5000),
                    ""},
        CommandCase{"TheOptionWithAnEqualsSignOverABrokenVariable",
                    {"--time-limit=5"},
                    "abc",
                    false,
                    "",
                    milliseconds(5000),
                    ""},
        CommandCase{"TheOptionOverTheVariable",
                    {"--time-limit", "1"},
                    "600",
                    false,
                    "",
                    milliseconds(1000),
                    ""},
        // After "--", what looks like an option is the directory's name.
        CommandCase{"ADirectoryNamedLikeAnOption",
                    {"--", "--help"},
                    nullptr,
                    false,
                    "--help",
                    byDefault,
                    ""},
        CommandCase{"OptionsBeforeTheDoubleDash",
                    {"--time-limit", "2", "--", "-results"},
                    nullptr,
                    false,
                    "-results",
                    milliseconds(2000),
                    ""},
        CommandCase{"ADirectoryNamedDash", {"-"}, nullptr, false, "-", byDefault, ""},
        CommandCase{"TimeLimitOfZero",
                    {"--time-limit", "0"},
                    nullptr,
                    false,
                    "",
                    byDefault,
                    "--time-limit: " + bounds + "\"0\""},
        CommandCase{"NegativeTimeLimit",
                    {"--time-limit", "-5"},
                    nullptr,
                    false,
                    "",
                    byDefault,
                    "--time-limit: " + bounds + "\"-5\""},
        // NaN compares false with everything: a check written as "seconds <= 0"
        // lets it through.
        CommandCase{"NaNTimeLimit",
                    {"--time-limit", "nan"},
                    nullptr,
                    false,
                    "",
                    byDefault,
                    "--time-limit: " + bounds + "\"nan\""},
        CommandCase{"InfiniteTimeLimit",
                    {"--time-limit", "inf"},
                    nullptr,
                    false,
                    "",
                    byDefault,
                    "--time-limit: " + bounds + "\"inf\""},
        CommandCase{"TimeLimitAboveAWeek",
                    {"--time-limit", "604800.5"},
                    nullptr,
                    false,
                    "",
                    byDefault,
                    "--time-limit: " + bounds + "\"604800.5\""},
        CommandCase{"TimeLimitOf1e9",
                    {"--time-limit", "1e9"},
                    nullptr,
                    false,
                    "",
                    byDefault,
                    "--time-limit: " + bounds + "\"1e9\""},
        CommandCase{"TimeLimitWithAUnit",
                    {"--time-limit", "5s"},
                    nullptr,
                    false,
                    "",
                    byDefault,
                    "--time-limit: " + bounds + "\"5s\""},
        CommandCase{"EmptyTimeLimit",
                    {"--time-limit", ""},
                    nullptr,
                    false,
                    "",
                    byDefault,
                    "--time-limit: " + bounds + "\"\""},
        CommandCase{"TimeLimitWithoutItsValue",
                    {"--time-limit"},
                    nullptr,
                    false,
                    "",
                    byDefault,
                    "--time-limit needs a value"},
        CommandCase{"VariableInWords",
                    {},
                    "soon",
                    false,
                    "",
                    byDefault,
                    "SPEEDUP_REPORT_TIME_LIMIT: " + bounds + "\"soon\""},
        CommandCase{"VariableOfZero",
                    {"results"},
                    "0",
                    false,
                    "",
                    byDefault,
                    "SPEEDUP_REPORT_TIME_LIMIT: " + bounds + "\"0\""},
        CommandCase{
            "UnknownOption", {"--time"}, nullptr, false, "", byDefault, "unknown option \"--time\""},
        CommandCase{"UnknownShortOption",
                    {"results", "-x"},
                    nullptr,
                    false,
                    "",
                    byDefault,
                    "unknown option \"-x\""},
        CommandCase{"TimeLimitWithAnEqualsSign",
                    {"--time-limit=5", "results"},
                    nullptr,
                    false,
                    "results",
                    milliseconds(5000),
                    ""},
        CommandCase{"AnEmptyValueAfterTheEqualsSign",
                    {"--time-limit="},
                    nullptr,
                    false,
                    "",
                    byDefault,
                    "--time-limit: " + bounds + "\"\""},
        CommandCase{"ABrokenValueAfterTheEqualsSign",
                    {"--time-limit=0.5"},
                    nullptr,
                    false,
                    "",
                    byDefault,
                    "--time-limit: " + bounds + "\"0.5\""},
        CommandCase{"TimeLimitGivenTwice",
                    {"--time-limit", "5", "--time-limit=6"},
                    nullptr,
                    false,
                    "",
                    byDefault,
                    "--time-limit given twice"},
        CommandCase{"AnEqualsSignAfterTheDoubleDashIsADirectory",
                    {"--", "--time-limit=5"},
                    nullptr,
                    false,
                    "--time-limit=5",
                    byDefault,
                    ""},
        CommandCase{"TwoDirectories",
                    {"a", "b"},
                    nullptr,
                    false,
                    "",
                    byDefault,
                    "expected at most one directory"},
        CommandCase{"TwoDirectoriesAfterTheDoubleDash",
                    {"a", "--", "b"},
                    nullptr,
                    false,
                    "",
                    byDefault,
                    "expected at most one directory"}),
    [](const auto& info) { return std::string(info.param.description); });

}  // namespace
