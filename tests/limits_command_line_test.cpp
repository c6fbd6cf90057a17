// omp-speedup-limits' command line: the teams it measures, or the misuse.
#include "programs/limits_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The message picks the expected outcome. A non-empty one means the parse must throw
// LimitsUsageError with exactly that text; an empty one means the arguments are accepted. Accepted
// arguments with an empty teams list are the 1024-thread row, too long to spell out.
struct Case {
    std::vector<std::string> arguments;
    std::vector<int> teams;  // empty: misuse
    std::string message;     // of the misuse
};

// The row asking for 1024 threads is accepted under this value, so a default ThreadLimit has to
// mean no ceiling rather than a ceiling of zero.
const ThreadLimit noLimit{};

TEST(LimitsCommandLine, ComesToTheTeamsOrNamesTheMisuse) {
    // Shared start of the range and syntax messages; the rows append the refused value in quotes,
    // exactly as it was typed.
    const std::string badTeams =
        "--threads: expected LAST or FIRST:LAST, teams of 1 to 1024 threads, found ";
    const Case cases[] = {
        // The default: the sweep's teams, 2 up to the larger of 9 and twice
        // the processors (4 here), and 1 as the reference.
        {{}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, ""},
        {{"--threads", "2:9"}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, ""},
        {{"--threads=4"}, {1, 2, 3, 4}, ""},
        {{"--threads", "5:6"}, {1, 5, 6}, ""},
        {{"--threads", "1:3"}, {1, 2, 3}, ""},
        {{"--threads", "1"}, {1}, ""},
        {{"--threads", "1024"}, {}, ""},  // the largest allowed: checked below
        {{"--threads", "0"}, {}, badTeams + "\"0\""},
        {{"--threads", "1025"}, {}, badTeams + "\"1025\""},
        {{"--threads", "2:x"}, {}, badTeams + "\"2:x\""},
        {{"--threads", ":9"}, {}, badTeams + "\":9\""},
        {{"--threads", "2:9:1"}, {}, badTeams + "\"2:9:1\""},
        {{"--threads", "-3"}, {}, badTeams + "\"-3\""},
        {{"--threads", "9:2"}, {}, "--threads: the first team, 9, is past the last, 2"},
        {{"--threads"}, {}, "--threads needs a value"},
        {{"--threads", "4", "--threads", "5"}, {}, "--threads given twice"},
        {{"--out", "x"}, {}, "unknown option \"--out\""},
        {{"4"}, {}, "unexpected argument \"4\""},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.arguments) shown += " " + a;
        SCOPED_TRACE("arguments:" + shown);
        if (c.message.empty()) {
            const LimitsCommand command = parseLimitsCommand(c.arguments, 2, noLimit);
            EXPECT_FALSE(command.help);
            if (!c.teams.empty()) {
                EXPECT_EQ(command.teams, c.teams);
            } else {
                // A lone LAST of 1024 means teams 1 to 1024, so the count and the last element
                // stand in for the full list.
                EXPECT_EQ(command.teams.size(), 1024u);
                EXPECT_EQ(command.teams.back(), 1024);
            }
        } else {
            try {
                parseLimitsCommand(c.arguments, 2, noLimit);
                // Reached only if the parser returned normally; without it a misuse that was
                // accepted would pass unnoticed.
                ADD_FAILURE() << "accepted";
            } catch (const LimitsUsageError& error) {
                // c.message is a std::string, so this compares text. Where both sides are C
                // strings, EXPECT_STREQ is needed instead, as in the refusal test further down.
                EXPECT_EQ(error.what(), c.message);
            }
        }
    }
}

TEST(LimitsCommandLine, DefaultsToTwiceTheProcessorsOnALargerMachine) {
    // Twice 8 processors is 16, which exceeds the floor of 9, so the default runs from 1 to 16.
    const LimitsCommand command = parseLimitsCommand({}, 8, noLimit);
    ASSERT_EQ(command.teams.size(), 16u);
    EXPECT_EQ(command.teams.front(), 1);
    EXPECT_EQ(command.teams.back(), 16);
}

TEST(LimitsCommandLine, RefusesATeamTheProcessCannotHave) {
    // Both sides of the boundary: a team of 6 under a limit of 6 is accepted, a largest team of 7
    // is refused, and the message repeats the limit's own description in brackets.
    const ThreadLimit limit{6, "ulimit -u"};
    EXPECT_EQ(parseLimitsCommand({"--threads", "6"}, 2, limit).teams.back(), 6);
    try {
        parseLimitsCommand({"--threads", "2:7"}, 2, limit);
        ADD_FAILURE() << "accepted";
    } catch (const LimitsUsageError& error) {
        EXPECT_STREQ(error.what(),
                     "--threads: a team of 7 is more threads than this system lets a process "
                     "have: at most 6 (ulimit -u)");
    }
}

TEST(LimitsCommandLine, HelpIsAskedFor) {
    EXPECT_TRUE(parseLimitsCommand({"--help"}, 2, noLimit).help);
    // Help must be reported even when a valid option follows it.
    EXPECT_TRUE(parseLimitsCommand({"-h", "--threads", "3"}, 2, noLimit).help);
}

}  // namespace
