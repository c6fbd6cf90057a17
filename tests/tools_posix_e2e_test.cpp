// The scripts in tools/ held to the programs' standard: misuse named in one
// line above the usage with status 2, failures in one line with status 1,
// Ctrl-C in one line with status 130. Each runs with standard input from the
// null device and a bounded wait, so that a script waiting on its input fails
// the test instead of hanging it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/csv_lines.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/subprocess.h"

namespace {

namespace fs = std::filesystem;

// Runs the shell scripts in tools/ as child processes, each test in a scratch directory of its
// own, and compares the exit status, the lines on standard error, the standard output and the
// files left behind. Most tests first write the files a script will look for, then call runTool,
// which returns once the script has ended; the Ctrl-C test holds its Subprocess itself because it
// must signal a script that still runs. Small shell programs, steered by environment variables,
// take the place of the measuring programs, except in the coverage study's tests, which call the
// built ones. The script's path starts from the source directory, since the scripts do not run
// there.
std::string tool(const char* name) {
    return (fs::path(OMP_SPEEDUP_SOURCE_DIR) / "tools" / name).string();
}

// The shell takes the script's path as its first argument, so it goes in front of the caller's:
// "mpi-study" with {"build"} runs /bin/sh .../tools/mpi-study build. The arguments come by value,
// so the insertion leaves the caller's list as it was. Relative arguments such as "build" are
// meant within the directory given. A script that outlasts the 30 s shows as timedOut, which
// callers check before they trust the exit status.
ProcessOutcome runTool(const char* name, std::vector<std::string> arguments,
                       const fs::path& directory,
                       std::vector<std::pair<std::string, std::string>> environment = {}) {
    arguments.insert(arguments.begin(), tool(name));
    return runProcess(ProcessSpec{"/bin/sh", arguments, directory, std::move(environment), {}},
                      std::chrono::seconds(30));
}

// Replaces a file that is already there, which lets a test swap a program between two runs of a
// script.
void writeFile(const fs::path& file, const std::string& text, bool executable = false) {
    // The unnamed stream closes at the end of this statement, so the text is on file before the
    // mode changes and before a script runs it. A named stream would stay open until the function
    // returns.
    std::ofstream(file, std::ios::binary) << text;
    // A new file gets no execute permission from the stream, and a script could not start it by
    // its path. The mode set here is 0744 and replaces the earlier one whatever the umask.
    if (executable)
        fs::permissions(file,
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// One wrong command line and the complaint it must earn. The tool's name serves twice: to find the
// script, and to build the start of the usage line expected from it.
struct MisuseCase {
    const char* tool;
    std::vector<std::string> arguments;
    std::string message;  // the first line; the usage follows
};

TEST(Tools, MisuseIsNamedAboveTheUsageWithStatus2AndNothingRuns) {
    ScratchDirectory scratch;
    // Both directories exist but stay empty, so that a complaint about a missing directory cannot
    // take the place of the one about a number. "nowhere" is left unmade for the cases that want
    // that complaint.
    fs::create_directory(scratch / "build");
    fs::create_directory(scratch / "study");
    // The last case asks for one rank more than there are processors: on a machine of 4 it passes
    // "5" and expects both numbers in the message. It holds only while the script counts
    // processors as hardware_concurrency does.
    const std::string processors = std::to_string(std::thread::hardware_concurrency());
    const std::string beyond = std::to_string(std::thread::hardware_concurrency() + 1);
    const MisuseCase cases[] = {
        {"stability-rounds",
         {},
         "tools/stability-rounds: expected BUILD_DIR and at most a number of rounds"},
        {"stability-rounds", {"nowhere"}, "tools/stability-rounds: nowhere: no such directory"},
        // No rounds would leave the statistics reading standard input.
        {"stability-rounds",
         {"build", "0"},
         "tools/stability-rounds: ROUNDS: expected a whole number from 1 to 1000, found \"0\""},
        {"stability-rounds",
         {"build", "abc"},
         "tools/stability-rounds: ROUNDS: expected a whole number from 1 to 1000, found \"abc\""},
        {"stability-rounds",
         {"build", "-1"},
         "tools/stability-rounds: ROUNDS: expected a whole number from 1 to 1000, found \"-1\""},
        {"stability-rounds",
         {"build", "1001"},
         "tools/stability-rounds: ROUNDS: expected a whole number from 1 to 1000, found \"1001\""},
        {"stability-rounds",
         {"build", ""},
         "tools/stability-rounds: ROUNDS: expected a whole number from 1 to 1000, found \"\""},
        {"coverage-study", {}, "tools/coverage-study: expected BUILD_DIR and a number of calls"},
        {"coverage-study", {"nowhere", "2"}, "tools/coverage-study: nowhere: no such directory"},
        // One call has no median of calls to hold.
        {"coverage-study",
         {"build", "1"},
         "tools/coverage-study: CALLS: expected a whole number from 2 to 1000, found \"1\""},
        {"coverage-study",
         {"build", "x"},
         "tools/coverage-study: CALLS: expected a whole number from 2 to 1000, found \"x\""},
        {"cluster-model", {}, "tools/cluster-model: expected DIR and at most a latency"},
        {"cluster-model",
         {"study", "abc"},
         "tools/cluster-model: LATENCY_US: expected microseconds from 0 to 1000000, found \"abc\""},
        {"cluster-model",
         {"study", "-20"},
         "tools/cluster-model: LATENCY_US: expected microseconds from 0 to 1000000, found \"-20\""},
        {"cluster-model",
         {"study", "1e400"},
         "tools/cluster-model: LATENCY_US: expected microseconds from 0 to 1000000, found "
         "\"1e400\""},
        {"cluster-model",
         {"study", "1000000.5"},
         "tools/cluster-model: LATENCY_US: expected microseconds from 0 to 1000000, found "
         "\"1000000.5\""},
        {"cluster-model",
         {"study", "1.2.3"},
         "tools/cluster-model: LATENCY_US: expected microseconds from 0 to 1000000, found "
         "\"1.2.3\""},
        {"cluster-model", {"nowhere", "20"}, "tools/cluster-model: nowhere: no such directory"},
        {"mpi-study", {"build"}, "tools/mpi-study: expected BUILD_DIR and OUT_DIR"},
        {"mpi-study",
         {"build", "out", "0"},
         "tools/mpi-study: RANKS: expected a whole number of ranks from 1, found \"0\""},
        {"mpi-study",
         {"build", "out", "1", "-1"},
         "tools/mpi-study: RANKS: expected a whole number of ranks from 1, found \"-1\""},
        {"mpi-study",
         {"build", "out", "two"},
         "tools/mpi-study: RANKS: expected a whole number of ranks from 1, found \"two\""},
        {"mpi-study",
         {"build", "out", "1", beyond},
         "tools/mpi-study: RANKS: " + beyond + " ranks outnumber the " + processors +
             " processors: each rank needs one of its own"},
    };
    for (const MisuseCase& c : cases) {
        // The quotes keep an empty argument visible in a failure's trace: stability-rounds 'build'
        // ''.
        std::string description = c.tool;
        for (const auto& argument : c.arguments) description += " '" + argument + "'";
        SCOPED_TRACE(description);
        const ProcessOutcome outcome = runTool(c.tool, c.arguments, scratch.path());
        ASSERT_FALSE(outcome.timedOut);
        EXPECT_EQ(outcome.exitStatus, 2);
        const auto lines = splitLines(outcome.err);
        // Stops the test here on any other count, as the next checks index both lines.
        ASSERT_EQ(lines.size(), 2u) << outcome.err;
        EXPECT_EQ(lines[0], c.message);
        // A search from position 0 backwards can only match at the start, so this is a test for a
        // prefix. The arguments listed after the script's name may change without breaking it.
        EXPECT_EQ(lines[1].rfind(std::string("usage: tools/") + c.tool + " ", 0), 0u) << lines[1];
        EXPECT_EQ(outcome.out, "");
        // "out" is the OUT_DIR of the mpi-study cases and the test never makes it. With ranks "1"
        // and "-1" the first count is good, so a script that began work before reading the second
        // would leave the directory behind.
        EXPECT_FALSE(fs::exists(scratch / "out"));
    }
}

// A rank study's files, as omp-speedup-mpi writes them, of the benchmarks and
// rank counts given.
void writeRankStudy(const fs::path& directory, bool vector, bool pi, bool withOneRank) {
    fs::create_directories(directory);
    // The model's first line must show the 2.500 of the 2-rank block, not the 1.000 of the block
    // before it nor the lowest or highest beside it.
    writeFile(directory / "out_environment.txt",
              "ranks: 1\nreduce cost: 1.000 us (lowest 1.000, highest 1.000)\n\n"
              "ranks: 2\nreduce cost: 2.500 us (lowest 2.000, highest 3.000)\n");
    // The runs file is written even when neither benchmark is wanted, with its header alone, so
    // that a study without result files lacks nothing else.
    std::string runs = "benchmark,ranks,size,nbThreads,run,seconds,grantedThreads,runId\n";
    for (const char* benchmark : {"vector", "pi"}) {
        // The first letter tells the two names apart: a row is skipped when its benchmark's flag
        // is off.
        if ((benchmark[0] == 'v' && !vector) || (benchmark[0] == 'p' && !pi)) continue;
        for (int run = 1; run <= 3; ++run)
            runs +=
                std::string(benchmark) + ",1,1000000,0," + std::to_string(run) + ",0.002000,1,r1\n";
    }
    writeFile(directory / "out_mpi_runs.csv", runs);
    // The figures agree with each other: 0.002 s in the runs over 0.001 s here is a speedup of 2.
    // One rank of 2 threads makes that an efficiency of 2 / 2 = 1, two ranks of 2 threads make it
    // 2 / 4 = 0.5.
    const int ranks = withOneRank ? 1 : 2;
    // A benchmark that is not wanted gets no file at all, rather than one with only a header.
    if (vector) {
        writeFile(directory / "out_mpi_vector.csv",
                  "ranks,nbThreads,size,executionTime,speedUp,efficacity\n" +
                      std::to_string(ranks) + ",2,1000000,0.001000,2.000000," +
                      (withOneRank ? "1.000000" : "0.500000") + "\n");
    }
    // Unlike the vector table, this one names its size column nbPas and ends with the computed
    // value, so the model has to cope with both layouts.
    if (pi) {
        writeFile(directory / "out_mpi_pi.csv",
                  "ranks,nbThreads,nbPas,executionTime,speedUp,efficacity,pi\n" +
                      std::to_string(ranks) + ",2,1000000,0.001000,2.000000," +
                      (withOneRank ? "1.000000" : "0.500000") + ",3.141593\n");
    }
}

// Each case writes a study that differs only in which tables exist and whether they hold 1 or 2
// ranks, then runs the model with a latency of 20. A failing case must give its one line and no
// output; the others must give one row for each benchmark present, vector before pi.
TEST(Tools, TheClusterModelNeedsOneRankAndTakesEitherBenchmarkAlone) {
    struct Case {
        const char* name;
        bool vector, pi, withOneRank;
        int status;
        std::vector<std::string> rowsStarting;  // the model's rows, by their first words
        std::string message;
    };
    const Case cases[] = {
        {"both benchmarks", true, true, true, 0, {"vector ", "pi "}, ""},
        {"pi alone", false, true, true, 0, {"pi "}, ""},
        {"vector alone", true, false, true, 0, {"vector "}, ""},
        {"no run of 1 rank",
         true,
         true,
         false,
         1,
         {},
         "tools/cluster-model: no size has both serial runs and a row of 1 rank: the model "
         "starts from one node alone (tools/mpi-study runs 1 rank first)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        writeRankStudy(scratch / "study", c.vector, c.pi, c.withOneRank);
        const ProcessOutcome outcome = runTool("cluster-model", {"study", "20"}, scratch.path());
        ASSERT_FALSE(outcome.timedOut);
        EXPECT_EQ(outcome.exitStatus, c.status) << outcome.err;
        // A study that cannot be modelled is a failure, not misuse: status 1 and a single line,
        // with no usage below it. The checks after the continue suit a successful run only.
        if (c.status != 0) {
            EXPECT_EQ(splitLines(outcome.err), std::vector<std::string>{c.message});
            EXPECT_EQ(outcome.out, "");
            continue;
        }
        EXPECT_EQ(outcome.err, "");
        const auto lines = splitLines(outcome.out);
        // Two lines come before the rows, of which only the first is compared. Both benchmarks
        // therefore make 4 lines, with the rows at index 2 and 3; one benchmark alone makes 3.
        ASSERT_EQ(lines.size(), 2 + c.rowsStarting.size()) << outcome.out;
        EXPECT_EQ(lines[0], "reduce cost with 2 ranks 2.500 us, network latency 20.0 us a step");
        for (std::size_t i = 0; i < c.rowsStarting.size(); ++i)
            EXPECT_EQ(lines[2 + i].rfind(c.rowsStarting[i], 0), 0u) << lines[2 + i];
    }
}

// With both flags off the rank flag has no effect, since no table is written. The latency is left
// out as well, which the script allows, so the missing files are what it must report, by the path
// as the caller gave it.
TEST(Tools, TheClusterModelNamesAStudyWithNeitherResultFile) {
    ScratchDirectory scratch;
    writeRankStudy(scratch / "study", false, false, true);
    const ProcessOutcome outcome = runTool("cluster-model", {"study"}, scratch.path());
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(splitLines(outcome.err),
              std::vector<std::string>{"tools/cluster-model: cannot read study/out_mpi_vector.csv "
                                       "or study/out_mpi_pi.csv"});
}

// Stand-ins for the two programs of a round: quick, and as told by the
// environment to fail or to take their time.
void writeFakeBuild(const fs::path& build) {
    fs::create_directories(build);
    // Failing comes first, so a failing program writes no table, and sleeping comes next, so the
    // tables appear only after the delay. Both files go to the directory the program is started
    // in. Their figures agree: 0.000950 s for one thread over 0.000500 s for two is the speedup of
    // 1.9, and 1.9 / 2 is the 0.95 beside it. The doubled backslashes leave \n for the shell's
    // printf to turn into line ends.
    writeFile(build / "omp-speedup",
              "#!/bin/sh\n"
              "[ -z \"${FAKE_FAIL-}\" ] || { echo 'omp-speedup: cannot write out_pi.csv: No "
              "space left on device' >&2; exit 1; }\n"
              "[ -z \"${FAKE_SLEEP-}\" ] || sleep \"$FAKE_SLEEP\"\n"
              "printf 'nbThreads,nbPas,executionTime,speedUp,efficiency,realEfficacity,pi\\n"
              "2,300000,0.000500,1.900000,0.950000,0.475000,3.141593\\n' >out_pi.csv\n"
              "printf 'benchmark,size,nbThreads,run,seconds,grantedThreads,runId\\n"
              "pi,300000,1,1,0.000950,1,r\\npi,300000,2,1,0.000500,2,r\\n' >out_runs.csv\n",
              true);
    // Its single line gives the rounds the other figure they read, with the same median of 1.90 as
    // the table above.
    writeFile(build / "omp-speedup-kernel-bench",
              "#!/bin/sh\necho '  300000 steps and more: lowest 1.80, median 1.90, highest "
              "1.95'\n",
              true);
}

// The noise trial over a build whose programs answer at once: the report's
// unsettled line of a benchmark comes out under the benchmark's name, and a
// benchmark without one says so by name too, whichever of the two it is.
TEST(Tools, TheNoiseTrialNamesTheBenchmarkOfEachUnsettledLine) {
    ScratchDirectory scratch;
    writeFakeBuild(scratch / "build");
    // The sentence itself names no benchmark, so the script can only learn the name from the
    // heading printed above it.
    const std::string unsettled =
        "unsettled: 3 of the 90 measurements have an interval wider than +-15% of their median";
    // The line comes right after the vector heading but, for pi, only after a spread line, so
    // taking the name from the line just before would fail. Writing the condition as "differs, or
    // echo" also leaves the program's status at 0 when nothing is printed; with "equals, and echo"
    // the last test would end it with 1.
    writeFile(scratch / "build" / "omp-speedup-report",
              "#!/bin/sh\n"
              "echo 'processors: 2'\n"
              "echo \"vector addition: $1/out_vector.csv, 80 measurements, sizes 100000 to "
              "1000000\"\n"
              "[ \"$FAKE_UNSETTLED\" != vector ] || echo '" +
                  unsettled +
                  "'\n"
                  "echo \"pi by the midpoint rule: $1/out_pi.csv, 80 measurements, sizes 100000 "
                  "to 1000000\"\n"
                  "echo 'spread: 5 to 20 runs per measurement'\n"
                  "[ \"$FAKE_UNSETTLED\" != pi ] || echo '" +
                  unsettled + "'\n",
              true);
    // The unsettled benchmark is reported first in both cases, so the expected order changes with
    // it.
    struct Case {
        const char* unsettledBenchmark;
        std::vector<std::string> lastLines;
    };
    const Case cases[] = {
        {"vector",
         {"noisy call, vector: " + unsettled, "noisy call, pi: no measurement unsettled"}},
        {"pi", {"noisy call, pi: " + unsettled, "noisy call, vector: no measurement unsettled"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unsettledBenchmark);
        const ProcessOutcome outcome = runTool("noise-trial", {"build"}, scratch.path(),
                                               {{"FAKE_UNSETTLED", c.unsettledBenchmark}});
        ASSERT_FALSE(outcome.timedOut);
        EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
        const auto lines = splitLines(outcome.out);
        // Guards the step back of two from the end below, which would leave the vector if the
        // output were shorter.
        ASSERT_GE(lines.size(), 2u) << outcome.out;
        EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()), c.lastLines)
            << outcome.out;
    }
}

// Every call of the program fails, so the script must stop in round 1 of 2. The single line has to
// carry the round, the program, its status and the program's own words; comparing the whole list
// also rules out a second line.
TEST(Tools, AFailingRoundIsNamedWithItsProgramAndReason) {
    ScratchDirectory scratch;
    writeFakeBuild(scratch / "build");
    const ProcessOutcome outcome =
        runTool("stability-rounds", {"build", "2"}, scratch.path(), {{"FAKE_FAIL", "1"}});
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(splitLines(outcome.err),
              std::vector<std::string>{"tools/stability-rounds: round 1: omp-speedup failed "
                                       "(status 1): omp-speedup: cannot write out_pi.csv: No "
                                       "space left on device"});
}

TEST(Tools, RoundsThatRunToTheEndReportEachRound) {
    ScratchDirectory scratch;
    writeFakeBuild(scratch / "build");
    const ProcessOutcome outcome = runTool("stability-rounds", {"build", "2"}, scratch.path());
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    // A line that starts with "2 " is the row of the second round. The line end in front keeps a 2
    // inside another figure from matching.
    EXPECT_NE(outcome.out.find("\n2 "), std::string::npos) << outcome.out;
}

// The rounds read their files by the columns' names: another order and a
// column of a newer writer give the same figures; a file without a column
// they need is named.
TEST(Tools, RoundsReadTheirFilesByColumnName) {
    ScratchDirectory scratch;
    writeFakeBuild(scratch / "build");
    // The rows stay the same and only the header of the pi table varies, so the names alone decide
    // what a column means. Reading by position would go wrong visibly: the fourth column is the
    // speedup in writeFakeBuild's table but holds 300000 here. The runs table is reordered too,
    // and both gain a column unknown to the script.
    const auto programWriting = [](const std::string& piHeader) {
        return "#!/bin/sh\n"
               "printf '" +
               piHeader +
               "\\n"
               "3.141593,1.900000,2,300000,0.000500,0.950000,0.475000,new\\n"
               "3.141593,1.500000,2,400000,0.000600,0.750000,0.375000,new\\n' >out_pi.csv\n"
               "printf 'seconds,benchmark,nbThreads,size,run,grantedThreads,runId,new\\n"
               "0.000950,pi,1,300000,1,1,r,x\\n0.000500,pi,2,300000,1,2,r,y\\n' >out_runs.csv\n";
    };
    writeFile(scratch / "build" / "omp-speedup",
              programWriting("pi,speedUp,nbThreads,nbPas,executionTime,efficacity,"
                             "realEfficacity,newerColumn"),
              true);
    ProcessOutcome outcome = runTool("stability-rounds", {"build", "1"}, scratch.path());
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    const auto lines = splitLines(outcome.out);
    ASSERT_GE(lines.size(), 3u) << outcome.out;
    // The row follows two heading lines. The table has speedups of 1.9 and 1.5, whose middle is
    // (1.9 + 1.5) / 2 = 1.7; the other 1.900 figures can only come out if the right columns were
    // read.
    EXPECT_EQ(lines[2], "1                 1.900     1.500    1.700    1.900      1.900");
    // 0.000950 s serial over 0.000500 s for a team of two, every way.
    EXPECT_NE(outcome.out.find("median of five / median of five     1.90     1.90"),
              std::string::npos)
        << outcome.out;

    // The same rows under a header that says "steps" for "nbPas". The numbers are still in place,
    // so a script that fell back on the position would succeed where it must fail and name the
    // column.
    writeFile(scratch / "build" / "omp-speedup",
              programWriting("pi,speedUp,nbThreads,steps,executionTime,efficacity,"
                             "realEfficacity,newerColumn"),
              true);
    outcome = runTool("stability-rounds", {"build", "1"}, scratch.path());
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(splitLines(outcome.err),
              std::vector<std::string>{
                  "tools/stability-rounds: round 1: out_pi.csv has no column \"nbPas\" in its "
                  "header"});
}

// Ctrl-C between two rounds' programs: one line, status 130, and the
// temporary directory gone.
TEST(Tools, CtrlCEndsTheRoundsWithOneLine) {
    ScratchDirectory scratch;
    writeFakeBuild(scratch / "build");
    // TMPDIR points the script at an empty directory of the test's own. There the test can watch
    // the rounds advance and see afterwards that nothing is left, without other programs'
    // temporary files in the way.
    fs::create_directory(scratch / "tmp");
    // Started directly, as runTool would return only after the end. A thousand rounds of at least
    // 0.2 s take more than 200 s, so the script cannot finish by itself before the signal comes.
    Subprocess rounds(ProcessSpec{"/bin/sh",
                                  {tool("stability-rounds"), "build", "1000"},
                                  scratch.path(),
                                  {{"FAKE_SLEEP", "0.2"}, {"TMPDIR", (scratch / "tmp").string()}},
                                  {}});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The name of the script's temporary directory is not known beforehand, so each entry is
    // searched for one called "2", the sign that the second round has begun.
    const auto roundsStarted = [&] {
        for (const auto& entry : fs::directory_iterator(scratch / "tmp"))
            if (fs::exists(entry.path() / "2")) return true;
        return false;
    };
    // Also ends when the script has died or the 30 s are over, so that a script which never gets
    // to round 2 cannot hold the test here.
    while (!roundsStarted() && rounds.running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(rounds.running());
    rounds.kill(SIGINT);
    const ProcessOutcome outcome = rounds.wait(std::chrono::seconds(30));
    // The script has to catch the signal and exit by itself; being killed by it would not count as
    // an exit. The 130 is the shells' custom of 128 plus the signal's number, 2 for SIGINT.
    ASSERT_TRUE(outcome.exited) << outcome.signal;
    EXPECT_EQ(outcome.exitStatus, 130);
    const auto lines = splitLines(outcome.err);
    ASSERT_EQ(lines.size(), 1u) << outcome.err;
    // The signal may land in any round from the second on, so the round's number is left open and
    // only the words on either side of it are compared.
    EXPECT_EQ(lines[0].rfind("tools/stability-rounds: interrupted in round ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" of 1000; nothing is kept"), std::string::npos) << lines[0];
    EXPECT_TRUE(fs::is_empty(scratch / "tmp"));
}

// The local cluster clears and sets the mode of its directory: it takes only
// one it makes, or one it made before, and leaves a user's as it found it.
TEST(Tools, TheLocalClusterRefusesADirectoryItDidNotMake) {
    ScratchDirectory scratch;
    const fs::path mine = scratch / "mine";
    // A file in a subdirectory and one at the top, so that clearing either level would show in the
    // checks at the end.
    fs::create_directories(mine / "tmp");
    writeFile(mine / "tmp" / "thesis.tex", "chapter 1\n");
    writeFile(mine / "notes.log", "notes\n");
    // Sets a known mode, so that the comparison at the end does not depend on the umask the
    // directory was made under.
    fs::permissions(mine, fs::perms::owner_all);
    writeFile(scratch / "a-file", "text\n");
    // The second path exists but is a plain file; it must be refused in the same words as a
    // directory without the script's mark.
    for (const char* given : {"mine", "a-file"}) {
        SCOPED_TRACE(given);
        const ProcessOutcome outcome =
            runTool("local-slurm-cluster", {given, "true"}, scratch.path());
        ASSERT_FALSE(outcome.timedOut);
        EXPECT_EQ(outcome.exitStatus, 2);
        const auto lines = splitLines(outcome.err);
        ASSERT_EQ(lines.size(), 2u) << outcome.err;
        EXPECT_EQ(lines[0], std::string("tools/local-slurm-cluster: ") + given +
                                ": not a directory this script made (no .local-slurm-cluster in "
                                "it): give one that does not exist yet");
        EXPECT_EQ(lines[1], "usage: tools/local-slurm-cluster DIR COMMAND [ARGUMENTS...]");
    }
    EXPECT_EQ(readLines(mine / "tmp" / "thesis.tex"), std::vector<std::string>{"chapter 1"});
    EXPECT_EQ(readLines(mine / "notes.log"), std::vector<std::string>{"notes"});
    // The mask keeps the nine permission bits and drops the others, such as a group bit inherited
    // from the parent directory.
    EXPECT_EQ(fs::status(mine).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(readLines(scratch / "a-file"), std::vector<std::string>{"text"});
}

// A fresh local cluster numbers its jobs from 1 again: the study of a second
// job 1 goes into a directory of its own, and the first one's stays.
TEST(Tools, ASlurmStudyNeverReplacesAnEarlierStudysDirectory) {
    ScratchDirectory scratch;
    fs::create_directories(scratch / "bin");
    fs::create_directories(scratch / "programs");
    fs::create_directories(scratch / "submit");
    // srun as far as the study sees it: the ranks write their turn into --out.
    writeFile(scratch / "bin" / "srun",
              "#!/bin/sh\n"
              "while [ $# -gt 0 ]; do\n"
              "    [ \"$1\" = --out ] && out=$2\n"
              "    shift\n"
              "done\n"
              "echo \"$STUDY_TURN\" >>\"$out/out_mpi_runs.csv\"\n",
              true);
    // The study calls the report as well; here it only has to succeed.
    writeFile(scratch / "programs" / "omp-speedup-report", "#!/bin/sh\nexit 0\n", true);
    const std::vector<std::string> turns = {"first", "second", "third"};
    for (const std::string& turn : turns) {
        // The scratch bin comes first in PATH, so this srun is found even where a real one is
        // installed, while the usual commands remain within reach. The job's number and name are
        // the same in all three turns, so only the script can keep their directories apart.
        const ProcessOutcome outcome =
            runTool("slurm-study", {}, scratch.path(),
                    {{"PATH", (scratch / "bin").string() + ":/usr/bin:/bin"},
                     {"SLURM_JOB_ID", "1"},
                     {"SLURM_JOB_NAME", "omp-speedup-mpi"},
                     {"SLURM_SUBMIT_DIR", (scratch / "submit").string()},
                     {"SPEEDUP_PROGRAMS", (scratch / "programs").string()},
                     {"STUDY_TURN", turn}});
        ASSERT_FALSE(outcome.timedOut);
        EXPECT_EQ(outcome.exitStatus, 0) << turn << ": " << outcome.err;
    }
    // The first study takes the plain name and later ones count from 2.
    const std::vector<std::string> directories = {"omp-speedup-mpi-1", "omp-speedup-mpi-1.2",
                                                  "omp-speedup-mpi-1.3"};
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(scratch / "submit"))
        found.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before the comparison,
    // which also shows that the submit directory holds nothing else.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, directories);
    // The directories stand in the order of the turns, so each must hold its own turn's line and
    // no other.
    for (std::size_t i = 0; i < turns.size(); ++i) {
        EXPECT_EQ(readLines(scratch / "submit" / directories[i] / "out_mpi_runs.csv"),
                  std::vector<std::string>{turns[i]})
            << directories[i];
    }
}

// Three small calls of a real sweep: the load around them, their wall time,
// and per benchmark the count of intervals that hold the calls' median, for
// all cells and the 2-thread ones. Whether the promise is kept depends on the
// machine: either status is an answer.
TEST(Tools, TheCoverageStudyCountsEachBenchmarksIntervalsOverItsCalls) {
    ScratchDirectory scratch;
    // The real programs are needed here, so the build directory is the one that holds the built
    // omp-speedup.
    const std::string build = fs::path(OMP_SPEEDUP_EXE).parent_path().string();
    const ProcessOutcome outcome = runTool("coverage-study",
                                           {build, "3", "omp-speedup-sweep", "--sizes", "1000,2000",
                                            "--threads", "2,3", "--runs", "5"},
                                           scratch.path());
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_TRUE(outcome.exitStatus == 0 || outcome.exitStatus == 1) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    const std::vector<std::string> lines = splitLines(outcome.out);
    // Three lines about the whole study, then three for each of the two benchmarks: 3 + 2 * 3 = 9.
    ASSERT_EQ(lines.size(), 9u) << outcome.out;
    EXPECT_EQ(lines[0].rfind("load average before: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("load average after: ", 0), 0u) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], std::regex("3 calls in [0-9]+ s"))) << lines[2];
    // The groups are the kind of cells, the intervals that hold the median, the intervals in all,
    // and the verdict. Percentages and the counts of settled cells depend on the machine, so only
    // their form is held.
    const std::regex count(
        "  (all|2-thread) cells: ([0-9]+) of ([0-9]+) intervals hold the calls' median "
        "\\([0-9.]+%, promised 93\\.75%: (kept|NOT kept)\\), median half-width [0-9.]+%, "
        "[0-9]+ settled more than 5% above the ideal \\([0-9]+ more took every run "
        "allowed\\)");
    const char* const names[] = {"vector", "pi"};
    for (int b = 0; b < 2; ++b) {
        EXPECT_EQ(lines[3 + 3 * b], std::string(names[b]) + ", 3 calls");
        std::smatch all;
        std::smatch two;
        ASSERT_TRUE(std::regex_match(lines[4 + 3 * b], all, count)) << lines[4 + 3 * b];
        ASSERT_TRUE(std::regex_match(lines[5 + 3 * b], two, count)) << lines[5 + 3 * b];
        // Three calls of two sizes: two teams, then the 2-thread team alone.
        EXPECT_EQ(all[3], "12");
        // 3 calls of 2 sizes give 6 intervals for one team, and twice that for the teams of 2 and
        // 3 threads together.
        EXPECT_EQ(two[3], "6");
        EXPECT_LE(std::stoi(two[2]), 6);
    }
    EXPECT_TRUE(fs::is_empty(scratch.path())) << "a call wrote outside its own directory";
}

// A size of 0 is refused by the sweep itself, with its status 2 for misuse. The script must turn
// that into a failure of its own, status 1, and name the call, the program's full path and that
// status in one line. The sweep's wording after its name is left open, so only the start is
// compared.
TEST(Tools, AFailingCallOfTheCoverageStudyIsNamed) {
    ScratchDirectory scratch;
    const std::string build = fs::path(OMP_SPEEDUP_EXE).parent_path().string();
    const ProcessOutcome outcome = runTool(
        "coverage-study", {build, "2", "omp-speedup-sweep", "--sizes", "0"}, scratch.path());
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitStatus, 1);
    const std::vector<std::string> lines = splitLines(outcome.err);
    ASSERT_EQ(lines.size(), 1u) << outcome.err;
    EXPECT_EQ(lines[0].rfind("tools/coverage-study: call 1: " + build +
                                 "/omp-speedup-sweep failed "
                                 "(status 2): omp-speedup-sweep: ",
                             0),
              0u)
        << lines[0];
}

}  // namespace
