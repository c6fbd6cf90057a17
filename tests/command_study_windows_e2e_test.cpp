// omp-speedup-sweep --command on Windows: a small OpenMP program run as
// whole processes through CreateProcess, its words quoted for the child's C
// run time, its team in OMP_NUM_THREADS, its end and its failures reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <utility>
#include <string>
#include <vector>

#include "tests/support/csv_lines.h"
#include "tests/support/omp_speedup_process.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/subprocess.h"

namespace {

const std::string subject = COMMAND_STUDY_SUBJECT_EXE;

ProcessOutcome sweepIn(const std::filesystem::path& directory, std::vector<std::string> arguments,
                       std::vector<std::pair<std::string, std::string>> environment = {}) {
    return runProcess(
        ProcessSpec{OMP_SPEEDUP_SWEEP_EXE, std::move(arguments), directory, std::move(environment), {}},
        std::chrono::minutes(1));
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// One row per team, the team the child formed the one asked for (whatever
// OMP_NUM_THREADS the study itself was given, in whatever case), and every
// word reaching it whole: a blank, a quote after a backslash and a trailing
// backslash inside a word neither split it nor spill into the next.
TEST(CommandStudyOnWindows, RunsTheProgramWithItsTeamAndItsWordsWhole) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome =
        sweepIn(scratch.path(), {"--command", subject + " 'a b' 'c\\\"d e' 'f g\\' {size}x",
                                 "--sizes", "7", "--threads", "2", "--runs", "1", "--name", "loop",
                                 "--command-output", "loop.txt"},
                {{"omp_num_threads", "5"}});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    const std::vector<std::string> rows = readLines(scratch / "out_loop.csv");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].substr(0, 4), "2,7,");
    std::vector<std::string> expected;
    for (const char* team : {"1", "1", "2", "2"})
        expected.insert(expected.end(), {"arg=a b", "arg=c\\\"d e", "arg=f g\\", "arg=7x",
                                         std::string("threads=") + team + " size=1000"});
    EXPECT_EQ(readLines(scratch / "loop.txt"), expected);
    EXPECT_FALSE(contains(outcome.out, "threads="));
}

// The processor time on record is the command's, its threads' together: a
// loop of 100 million steps costs more than 5 ms of it in any team, where the
// study's waiting costs next to nothing.
TEST(CommandStudyOnWindows, TheProcessorTimeOnRecordIsTheCommands) {
#if !defined(_WIN64)
    // The 32-bit build may run under wine on an emulated processor
    // (tools/emulate-i386), where wine accounts no processor time to another
    // process (0 for every run): the 64-bit build checks what is on record.
    GTEST_SKIP() << "the 64-bit build checks the command's processor time";
#endif
    ScratchDirectory scratch;
    const ProcessOutcome outcome =
        sweepIn(scratch.path(), {"--command", subject + " --size 100000000", "--threads", "2",
                                 "--runs", "1", "--name", "busy", "--json", "busy.json"});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    const std::string json = readFile(scratch / "busy.json");
    const std::regex cpuTime("\"cpu_time\": ([0-9.e+]+)");
    std::size_t nbTimes = 0;
    for (auto match = std::sregex_iterator(json.begin(), json.end(), cpuTime);
         match != std::sregex_iterator(); ++match, ++nbTimes)
        EXPECT_GE(std::stod((*match)[1]), 5e6) << (*match)[0];
    EXPECT_GE(nbTimes, 2u);
}

// The exit status of a failing run, a program that is not there, and a run
// past its time, each named in the message that stops the study.
TEST(CommandStudyOnWindows, ReportsHowTheCommandFailed) {
    struct Case {
        std::string command;
        std::vector<std::string> options;
        std::string message;
    };
    const Case cases[] = {
        {subject + " --fail-at 1000:3", {}, "(serial runs, OMP_NUM_THREADS=1, size 1) exited with status 3"},
        {"no-such-program-anywhere", {}, "cannot start no-such-program-anywhere: "},
        {subject + " --hang hang.pid", {"--timeout", "1"}, "(serial runs, OMP_NUM_THREADS=1, size 1) ran past the --timeout of 1 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ScratchDirectory scratch;
        std::vector<std::string> arguments{"--command", c.command, "--threads", "2",
                                           "--runs",    "1",       "--name",    "failing"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const auto started = std::chrono::steady_clock::now();
        const ProcessOutcome outcome = sweepIn(scratch.path(), arguments);
        EXPECT_EQ(outcome.exitStatus, 1);
        const std::vector<std::string> lines = programMessages(outcome.err);
        ASSERT_EQ(lines.size(), 2u) << outcome.err;
        EXPECT_TRUE(contains(lines[0], c.message)) << lines[0];
        EXPECT_EQ(readLines(scratch / "out_failing.csv").size(), 1u);
        if (!c.options.empty()) {
            EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
        }
    }
}

// --shell hands the text to cmd.exe, which expands the team's variable, and
// the environment file names that shell.
TEST(CommandStudyOnWindows, TheShellIsCmd) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome =
        sweepIn(scratch.path(), {"--shell", "--command", "echo team=%OMP_NUM_THREADS%", "--threads",
                                 "2", "--runs", "1", "--name", "words", "--command-output",
                                 "words.txt"});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    std::vector<std::string> lines = readLines(scratch / "words.txt");
    for (std::string& line : lines)
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    EXPECT_EQ(lines, (std::vector<std::string>{"team=1", "team=1", "team=2", "team=2"}));
    const std::vector<std::string> environment = readLines(scratch / "out_environment.txt");
    EXPECT_EQ(std::count(environment.begin(), environment.end(), "command shell: cmd.exe /d /s /c"),
              1);
}

}  // namespace
