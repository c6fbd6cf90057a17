// The omp-demos command line, in process: listing, usage and refusals. The
// demonstrations themselves run in demos_e2e_test.cpp, in child processes, as
// two of them change the process-wide default team size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs/demos_sequence.h"
#include "tests/support/csv_lines.h"

namespace {

const std::vector<std::string> demoNames{"helloTeam",        "helloLoop",      "runSections",
                                         "timeParallelLoop", "showMaxThreads", "showTeamSizes",
                                         "countShared",      "reduceSum"};
const char* const usageLine = "usage: omp-demos NAME... | --list | --help | --version";

struct CommandOutcome {
    int status;
    std::string out;
    std::string err;
};

CommandOutcome runCommand(const std::vector<std::string>& arguments) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = runOmpDemos(arguments);
    std::string err = ::testing::internal::GetCapturedStderr();
    std::string out = ::testing::internal::GetCapturedStdout();
    return {status, out, err};
}

// One line per demonstration, in the catalogue's order: the name, then a
// description after at least one blank.
void expectCatalogue(const std::vector<std::string>& lines, std::size_t first) {
    ASSERT_GE(lines.size(), first + demoNames.size());
    for (std::size_t i = 0; i < demoNames.size(); ++i) {
        const std::string& line = lines[first + i];
        const std::size_t blank = line.find(' ');
        ASSERT_NE(blank, std::string::npos) << line;
        EXPECT_EQ(line.substr(0, blank), demoNames[i]);
        EXPECT_NE(line.find_first_not_of(' ', blank), std::string::npos) << "no description";
    }
}

TEST(DemoCommand, ListPrintsEveryNameWithADescription) {
    const CommandOutcome outcome = runCommand({"--list"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    const auto lines = splitLines(outcome.out);
    EXPECT_EQ(lines.size(), demoNames.size());
    expectCatalogue(lines, 0);
}

// Help wins over whatever is beside it, as in every program.
TEST(DemoCommand, HelpPrintsTheUsageAndEveryName) {
    const CommandOutcome outcome = runCommand({"helloTeam", "-h"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    const auto lines = splitLines(outcome.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], usageLine);
    for (const std::string& name : demoNames)
        EXPECT_NE(outcome.out.find("  " + name + " "), std::string::npos) << name;
}

struct BadCommandLine {
    const char* description;
    std::vector<std::string> arguments;
    std::string problem;  // the first line on standard error
};

void PrintTo(const BadCommandLine& c, std::ostream* out) { *out << c.description; }

class RefusedCommandLine : public ::testing::TestWithParam<BadCommandLine> {};

// Names are all checked first: a bad one late in the line must not leave the
// earlier ones run.
TEST_P(RefusedCommandLine, RunsNothingAndShowsUsageAndTheList) {
    const BadCommandLine& c = GetParam();
    const CommandOutcome outcome = runCommand(c.arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    const auto lines = splitLines(outcome.err);
    ASSERT_GE(lines.size(), 2 + demoNames.size()) << outcome.err;
    EXPECT_EQ(lines[0], "omp-demos: " + c.problem);
    EXPECT_EQ(lines[1], usageLine);
    for (const std::string& name : demoNames)
        EXPECT_NE(outcome.err.find("  " + name + " "), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(
    DemoCommand, RefusedCommandLine,
    ::testing::Values(
        BadCommandLine{"NoName", {}, "name at least one demonstration"},
        BadCommandLine{"UnknownName", {"helloWorld"}, "unknown demonstration \"helloWorld\""},
        BadCommandLine{"UnknownNameAfterGoodOnes",
                       {"helloTeam", "reduceSum", "nosuch"},
                       "unknown demonstration \"nosuch\""},
        BadCommandLine{
            "NamesAreCaseSensitive", {"helloteam"}, "unknown demonstration \"helloteam\""},
        BadCommandLine{"EmptyName", {"helloTeam", ""}, "unknown demonstration \"\""},
        BadCommandLine{"UnknownOption", {"-v"}, "unknown option \"-v\""},
        // A name that would turn the terminal red and start a line of its own.
        BadCommandLine{"ControlCharactersInAName",
                       {"\x1b[31mhello\nTeam\t\xc2\x9b"},
                       "unknown demonstration \"\\x1b[31mhello\\nTeam\\t\\xc2\\x9b\""},
        BadCommandLine{"ControlCharactersInAnOption", {"-\x7f\r"}, "unknown option \"-\\x7f\\r\""},
        BadCommandLine{
            "ListWithANameAfterIt", {"--list", "helloTeam"}, "--list takes no other arguments"}),
    [](const auto& info) { return std::string(info.param.description); });

}  // namespace
