// The real omp-speedup executable, run in fresh directories.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "benchmarks/sweep.h"
#include "tests/support/csv_lines.h"
#include "tests/support/omp_speedup_process.h"
#include "tests/support/platform_expectations.h"
#include "tests/support/result_file_checks.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/subprocess.h"

namespace {

using namespace std::chrono_literals;

// The two headers differ in the second column, and the pi file has one column more for the
// computed value.
const char* const vectorHeader = "nbThreads,size,executionTime,speedUp,efficacity,realEfficacity";
const char* const piHeader = "nbThreads,nbPas,executionTime,speedUp,efficacity,realEfficacity,pi";

// What a successful run must leave behind, shared by several tests. An ASSERT in here returns from
// this helper only, so the calling test carries on after it.
void expectCompleteRun(const ProcessOutcome& outcome, const std::filesystem::path& directory) {
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(messages(outcome.err), std::vector<std::string>{});
    const auto vectorLines = readLines(directory / "out_vector.csv");
    const auto piLines = readLines(directory / "out_pi.csv");
    // A header and 80 rows. The exact count also shows a file that was added to rather than
    // replaced.
    ASSERT_EQ(vectorLines.size(), 81u);
    ASSERT_EQ(piLines.size(), 81u);
    EXPECT_EQ(vectorLines[0], vectorHeader);
    EXPECT_EQ(piLines[0], piHeader);
    const auto console = splitLines(outcome.out);
    // One console line for each of the 80 pi rows; the vector sweep prints none, as the common
    // prefix shows.
    ASSERT_EQ(console.size(), 80u);
    for (const auto& line : console) EXPECT_EQ(line.rfind("Pas=", 0), 0u) << line;
    // The runs and the conditions of this run only, not of earlier runs too.
    expectFixedStudyRuns(directory / "out_runs.csv", fixedStudyMaxRuns);
    // Counting, rather than searching for one match, reveals an environment file that still holds
    // an earlier run's block.
    std::size_t nbStartTimes = 0;
    std::size_t nbVersions = 0;
    for (const auto& line : readLines(directory / "out_environment.txt")) {
        // No value ends in a blank that a reader would have to strip (Clang's
        // version string does).
        if (!line.empty()) {
            // The emptiness check above is needed because back() on an empty string is undefined.
            EXPECT_NE(line.back(), ' ') << line;
        }
        if (line.rfind("start time: ", 0) == 0) ++nbStartTimes;
        // The whole line is compared, so a version that merely starts the same way does not count.
        if (line == std::string("program version: ") + OMP_SPEEDUP_VERSION) ++nbVersions;
    }
    EXPECT_EQ(nbStartTimes, 1u);
    // The program takes no options, so no --version: its file says which it was.
    EXPECT_EQ(nbVersions, 1u);
}

// Standard input here is /dev/null: the run must end without waiting for a key.
TEST(OmpSpeedup, CompleteRunWritesBothFilesAndEndsWithoutATerminal) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome = runOmpSpeedupIn(scratch.path());
    expectCompleteRun(outcome, scratch.path());
    // The prompt belongs to terminal use only; printed here it would also break the count of
    // console lines.
    EXPECT_EQ(outcome.out.find("Press any key"), std::string::npos);
}

// The earlier run is a small sweep's: files of other lengths, which a run
// that added to them would show.
TEST(OmpSpeedup, ASecondRunReplacesBothFilesAndArgumentsChangeNothing) {
    ScratchDirectory scratch;
    // Fatal: without the earlier files the second run would have nothing to replace.
    ASSERT_EQ(runSmallSweepIn(scratch.path()).exitStatus, 0);
    expectCompleteRun(runOmpSpeedupIn(scratch.path(), {"--help", "-n", "3", "out_pi.csv"}),
                      scratch.path());
    // A number taken for an output name would have left a file called 3.
    EXPECT_FALSE(std::filesystem::exists(scratch / "3"));
}

TEST(OmpSpeedup, WaitsForOneKeyAtATerminal) {
    if (!canProvideTerminal()) GTEST_SKIP() << "no terminal for the test to type on";
    ScratchDirectory scratch;
    // The terminal as standard input is what makes the program ask for a key; the other tests run
    // without one.
    Subprocess process(ProcessSpec{OMP_SPEEDUP_EXE, {}, scratch.path(), {}, {}},
                       StandardInput::terminal);
    // The prompt comes after the sweeps, hence the long limit.
    ASSERT_TRUE(process.waitForOutput("Press any key to continue . . .", 2min));
    // Gives a program that prints the prompt but does not wait the time to end, so that the next
    // check can notice.
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(process.running()) << "did not wait for the key";
    process.typeOnTerminal("x");
    const ProcessOutcome outcome = process.wait(30s);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitStatus, 0);
    // The pi file must be complete once the key has ended the program.
    EXPECT_EQ(readLines(scratch / "out_pi.csv").size(), 81u);
}

// One result file that cannot be written. A vectorLinesKept of 0 means that the vector file is not
// examined, not that it must be empty.
struct UnwritableCase {
    const char* description;
    const char* fileName;
    bool directory;  // else a link to /dev/full
    std::string expectedError;
    std::size_t vectorLinesKept;  // lines of out_vector.csv left afterwards
};

// A directory in the way is found before anything is written or measured.
void expectNothingWritten(const ProcessOutcome& outcome, const std::filesystem::path& directory,
                          const char* entryInTheWay) {
    // Neither a console line nor the description of the environment may appear, so the refusal has
    // to come before both.
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(environmentBlock(outcome.err), std::vector<std::string>{});
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        EXPECT_EQ(entry.path().filename(), entryInTheWay) << "written before the refusal";
}

// Lets GoogleTest print the case by its description instead of by its bytes.
void PrintTo(const UnwritableCase& c, std::ostream* out) { *out << c.description; }

class UnwritableResultFile : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritableResultFile, StopsWithOneErrorLineAndAFailureStatus) {
    const UnwritableCase& c = GetParam();
    if (!c.directory && !std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    ScratchDirectory scratch;
    if (c.directory) {
        std::filesystem::create_directory(scratch / c.fileName);
    } else {
        // Opening through the link succeeds and the failure comes only when data is written out,
        // so this takes a later path than a directory in the way.
        std::filesystem::create_symlink("/dev/full", scratch / c.fileName);
    }
    const ProcessOutcome outcome = runOmpSpeedupIn(scratch.path());
    ASSERT_FALSE(outcome.timedOut);
    ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    EXPECT_NE(outcome.exitStatus, 0);
    // Exactly one message is allowed, so a first failure must not set off further ones.
    EXPECT_EQ(messages(outcome.err), std::vector<std::string>{c.expectedError});
    if (c.directory) expectNothingWritten(outcome, scratch.path(), c.fileName);
    // Used by the case where the pi file meets a full disk: the vector sweep has already finished,
    // and its 81 lines must outlast the later failure.
    if (c.vectorLinesKept > 0) {
        EXPECT_EQ(readLines(scratch / "out_vector.csv").size(), c.vectorLinesKept);
        EXPECT_EQ(outcome.out, "") << "the pi sweep must not have started";
    }
}

// Takes the reason from strerror, so the expectation follows the wording of the system the test
// runs on.
std::string cannotOpenDirectory(const std::string& fileName) {
    return "omp-speedup: cannot open " + fileName + ": " + std::strerror(EISDIR);
}

// The four result files each meet both obstacles. A directory in place of out_pi.csv, the file of
// the last sweep, must still stop the run before out_vector.csv is created, so the names have to
// be checked up front.
INSTANTIATE_TEST_SUITE_P(
    OmpSpeedup, UnwritableResultFile,
    ::testing::Values(
        UnwritableCase{"EnvironmentFileIsADirectory", "out_environment.txt", true,
                       cannotOpenDirectory("out_environment.txt"), 0},
        UnwritableCase{"EnvironmentFileOnAFullDisk", "out_environment.txt", false,
                       "omp-speedup: cannot write out_environment.txt: No space left on device", 0},
        UnwritableCase{"RunsFileIsADirectory", "out_runs.csv", true,
                       cannotOpenDirectory("out_runs.csv"), 0},
        UnwritableCase{"RunsFileOnAFullDisk", "out_runs.csv", false,
                       "omp-speedup: cannot write out_runs.csv: No space left on device", 0},
        UnwritableCase{"VectorFileIsADirectory", "out_vector.csv", true,
                       cannotOpenDirectory("out_vector.csv"), 0},
        UnwritableCase{"PiFileIsADirectory", "out_pi.csv", true, cannotOpenDirectory("out_pi.csv"),
                       0},
        UnwritableCase{"VectorFileOnAFullDisk", "out_vector.csv", false,
                       "omp-speedup: cannot write out_vector.csv: No space left on device", 0},
        UnwritableCase{"PiFileOnAFullDisk", "out_pi.csv", false,
                       "omp-speedup: cannot write out_pi.csv: No space left on device", 81}),
    [](const auto& info) { return std::string(info.param.description); });

// Here the result files can be written and only the console cannot. Because of exec, the program
// takes the shell's place, so the status and messages seen are its own.
TEST(OmpSpeedup, AFullStandardOutputIsAFailure) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    ScratchDirectory scratch;
    // The shell only redirects here; the program itself is started directly.
    const ProcessOutcome outcome =
        runProcess(ProcessSpec{"/bin/sh",
                               {"-c", std::string("exec '") + OMP_SPEEDUP_EXE + "' >/dev/full"},
                               scratch.path(),
                               {},
                               {}},
                   2min);
    ASSERT_TRUE(outcome.exited);
    EXPECT_NE(outcome.exitStatus, 0);
    EXPECT_EQ(messages(outcome.err),
              std::vector<std::string>{
                  "omp-speedup: cannot write standard output: No space left on device"});
}

// As in `omp-speedup | head -1`, with the reader gone before the first line.
TEST(OmpSpeedup, AStandardOutputPipeWithoutAReaderIsAFailure) {
    // Writing to a pipe without a reader raises SIGPIPE, which kills a process by default. The
    // program must exit by itself instead and report the failed write.
    ScratchDirectory scratch;
    const ProcessOutcome outcome = runProcess(
        ProcessSpec{OMP_SPEEDUP_EXE, {}, scratch.path(), {}, {}}, 2min, StandardOutput::closedPipe);
    ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    EXPECT_EQ(outcome.exitStatus, 1);
    const auto lines = messages(outcome.err);
    ASSERT_EQ(lines.size(), 1u) << outcome.err;
    // Only the start is compared; the system's reason after it is left open.
    EXPECT_EQ(lines[0].rfind("omp-speedup: cannot write standard output: ", 0), 0u) << lines[0];
    // The row of the line that could not be shown is on record.
    EXPECT_EQ(lineCount(scratch / "out_vector.csv"), 81u);
    // The header and one row: the row goes to the file before its console line, and the failure of
    // that first line ends the sweep.
    EXPECT_EQ(lineCount(scratch / "out_pi.csv"), 2u);
    expectWholeRowsInAllFiles(scratch.path());
}

// Two runs started together in one directory: one runs to the end while the
// other refuses at once, before it describes its environment or writes.
TEST(OmpSpeedup, OfTwoRunsInOneDirectoryOneCompletesAndTheOtherRefuses) {
    ScratchDirectory scratch;
    // Both processes share one specification, so nothing but timing decides which of them gets the
    // directory.
    const ProcessSpec spec{OMP_SPEEDUP_EXE, {}, scratch.path(), {}, {}};
    Subprocess first(spec);
    Subprocess second(spec);
    // Elements of a braced list are evaluated in order, so the first process is awaited before the
    // second. Both are already running by then.
    const ProcessOutcome outcomes[] = {first.wait(2min), second.wait(2min)};
    // The message names the directory with links resolved, so the scratch path is made canonical
    // before the comparison.
    const std::string refusal = "omp-speedup: another run is writing its results in " +
                                std::filesystem::canonical(scratch.path()).u8string();
    int nbCompleted = 0;
    for (const ProcessOutcome& outcome : outcomes) {
        ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
        // Either process may win, so the exit status decides which set of expectations applies.
        // The winner's files must be complete in spite of the other's attempt.
        if (outcome.exitStatus == 0) {
            ++nbCompleted;
            expectCompleteRun(outcome, scratch.path());
        } else {
            EXPECT_EQ(outcome.exitStatus, 1);
            // The whole of standard error is compared, which also rules out a description of the
            // environment before the refusal.
            EXPECT_EQ(outcome.err, storedAsText(refusal + "\n"));
            EXPECT_EQ(outcome.out, "");
        }
    }
    // Catches both ways of failing to exclude: two runs that complete and two that refuse.
    EXPECT_EQ(nbCompleted, 1);
}

}  // namespace

namespace {

// OMP_SPEEDUP_MAX_RUNS caps the fixed study lower: at 5 every measurement
// takes exactly its five runs. A value it cannot take stops the run before
// anything is written.
TEST(OmpSpeedup, TheRunCapFromTheEnvironmentHoldsOrStopsTheRun) {
    ScratchDirectory capped;
    const ProcessOutcome outcome =
        runOmpSpeedupIn(capped.path(), {}, {{"OMP_SPEEDUP_MAX_RUNS", "5"}});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    // 900 runs at exactly five each make 180 measurements; with a higher cap the total could vary.
    EXPECT_EQ(expectFixedStudyRuns(capped.path() / "out_runs.csv", 5), 900u);

    // The values just outside the accepted range of 5 to 20, and one that is no number.
    for (const char* value : {"4", "21", "x"}) {
        SCOPED_TRACE(value);
        // A fresh directory for each value, so the checks for missing files cannot be misled by
        // another run.
        ScratchDirectory scratch;
        const ProcessOutcome refused =
            runOmpSpeedupIn(scratch.path(), {}, {{"OMP_SPEEDUP_MAX_RUNS", value}});
        // A bad setting ends with 2, unlike the 1 of a run refused because another holds the
        // directory.
        EXPECT_EQ(refused.exitStatus, 2);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(messages(refused.err),
                  std::vector<std::string>{std::string("omp-speedup: OMP_SPEEDUP_MAX_RUNS: "
                                                       "expected a count from 5 to 20, found \"") +
                                           value + "\""});
        // The first result files must be missing altogether, not merely empty, so the value has to
        // be checked before they are opened.
        EXPECT_FALSE(std::filesystem::exists(scratch.path() / "out_runs.csv"));
        EXPECT_FALSE(std::filesystem::exists(scratch.path() / "out_environment.txt"));
    }
}

}  // namespace
