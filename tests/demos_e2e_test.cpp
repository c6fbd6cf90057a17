// The real omp-demos executable, run in fresh directories with a fixed default
// team size.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/csv_lines.h"
#include "tests/support/platform_expectations.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/subprocess.h"

namespace {

using namespace std::chrono_literals;

// OMP_NUM_THREADS sets the default team; without a thread limit or dynamic
// adjustment the run time grants every team size the demonstrations ask for.
ProcessOutcome runOmpDemos(std::vector<std::string> arguments, int nbThreads) {
    // A local of this call: the directory exists for as long as runProcess needs its path, and
    // each call gets another one, so runs share no files.
    ScratchDirectory scratch;
    return runProcess(ProcessSpec{OMP_DEMOS_EXE,
                                  std::move(arguments),
                                  scratch.path(),
                                  {{"OMP_NUM_THREADS", std::to_string(nbThreads)}},
                                  {"OMP_THREAD_LIMIT", "OMP_DYNAMIC"}},
                      1min);
}

// The lines of a run that must have succeeded.
std::vector<std::string> outputLines(const ProcessOutcome& outcome) {
    // These are EXPECTs since an ASSERT returns without a value and would not compile in a
    // function that returns one. After a failure the caller still gets whatever lines were
    // printed, and so must check their number before indexing.
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.err, "");
    return splitLines(outcome.out);
}

// The numbers a line carries when the whole line matches the pattern, whose
// groups are the numbers; nothing when it does not match.
std::optional<std::vector<int>> numbersIn(const std::string& line, const std::string& pattern) {
    std::smatch match;
    // regex_match takes the whole line, so text before or after the pattern gives nullopt.
    if (!std::regex_match(line, match, std::regex(pattern))) return std::nullopt;
    std::vector<int> numbers;
    // Group 0 is the whole match, so the numbers start at group 1: "hello from 2 of 3" gives {2,
    // 3}. A pattern without groups gives an empty vector, which still counts as a match when the
    // optional is tested.
    for (std::size_t group = 1; group < match.size(); ++group)
        numbers.push_back(std::stoi(match[group].str()));
    return numbers;
}

// Includes the last number: zeroTo(2) is {0, 1, 2}, and a negative argument gives an empty vector.
std::vector<int> zeroTo(int last) {
    std::vector<int> numbers;
    for (int n = 0; n <= last; ++n) numbers.push_back(n);
    return numbers;
}

// The parameter is the default team size handed to the child process. Each run starts a process of
// its own, so a default changed by one demonstration cannot reach another test.
class DemosInATeamOf : public ::testing::TestWithParam<int> {
protected:
    int nbThreads() const { return GetParam(); }
    std::vector<std::string> run(const char* name) {
        return outputLines(runOmpDemos({name}, nbThreads()));
    }
};

TEST_P(DemosInATeamOf, HelloTeamGreetsOnceFromEveryThread) {
    const auto lines = run("helloTeam");
    // Threads print in no fixed order, so the numbers are compared as a multiset, which still
    // tells {0, 1, 1} from {0, 1, 2}.
    std::multiset<int> threads;
    for (const std::string& line : lines) {
        const auto numbers = numbersIn(line, R"(hello from (\d+) of (\d+))");
        // Must stop here on a mismatch, as the lines below dereference the optional.
        ASSERT_TRUE(numbers) << line;
        threads.insert((*numbers)[0]);
        EXPECT_EQ((*numbers)[1], nbThreads()) << line;
    }
    const auto expected = zeroTo(nbThreads() - 1);
    EXPECT_EQ(threads, std::multiset<int>(expected.begin(), expected.end()));
}

// The static schedule hands out contiguous blocks in thread order.
TEST_P(DemosInATeamOf, HelloLoopPrintsEachOfTheFiveIterationsOnce) {
    const auto lines = run("helloLoop");
    std::map<int, int> threadOfIteration;
    for (const std::string& line : lines) {
        const auto numbers = numbersIn(line, R"(hello from (\d+) at (\d+))");
        ASSERT_TRUE(numbers) << line;
        EXPECT_LT((*numbers)[0], nbThreads()) << line;
        // emplace leaves an existing key alone and returns false in second, so an iteration
        // printed twice fails here.
        EXPECT_TRUE(threadOfIteration.emplace((*numbers)[1], (*numbers)[0]).second) << line;
    }
    ASSERT_EQ(lines.size(), 5u);
    // Walks the iterations in order and lets the thread number stay or rise, never fall. Blocks of
    // 2, 2 and 1 in a team of three, for instance, give threads 0, 0, 1, 1, 2.
    int previousThread = 0;
    for (int i = 0; i <= 4; ++i) {
        ASSERT_EQ(threadOfIteration.count(i), 1u) << "iteration " << i;
        EXPECT_GE(threadOfIteration[i], previousThread) << "iteration " << i;
        previousThread = threadOfIteration[i];
    }
}

TEST_P(DemosInATeamOf, RunSectionsRunsEachSectionWholeOnOneThread) {
    const auto lines = run("runSections");
    EXPECT_EQ(lines.size(), 30u);
    // Lines of different sections may interleave, so they are tallied by letter and not by
    // position. One thread may run several sections; what must not happen is one section spread
    // over two threads.
    std::map<char, std::set<int>> threadsOfSection;
    std::map<char, int> linesOfSection;
    for (const std::string& line : lines) {
        std::smatch match;
        // Matched here and not through numbersIn, whose stoi would throw on the section's letter.
        ASSERT_TRUE(std::regex_match(line, match, std::regex(R"(To do ([ABC]): (\d+))"))) << line;
        const char section = match[1].str()[0];
        const int thread = std::stoi(match[2].str());
        EXPECT_LT(thread, nbThreads()) << line;
        threadsOfSection[section].insert(thread);
        ++linesOfSection[section];
    }
    for (const char section : {'A', 'B', 'C'}) {
        // A section that never printed is created by operator[] with a count of 0 and an empty
        // set, so both checks fail for it.
        EXPECT_EQ(linesOfSection[section], 10) << section;
        EXPECT_EQ(threadsOfSection[section].size(), 1u) << section;
    }
}

// Two threads print their blocks at once: the line is the two ascending blocks
// interleaved, so a number comes before its successor except, at most, where
// the second block starts.
TEST_P(DemosInATeamOf, TimeParallelLoopPrintsEveryNumberOnceInTwoAscendingBlocks) {
    const auto lines = run("timeParallelLoop");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Hello");
    const std::string& line = lines[1];
    const std::size_t timePosition = line.find("CPUtime=");
    // With npos the substr below would throw instead of failing the test.
    ASSERT_NE(timePosition, std::string::npos);
    EXPECT_TRUE(std::regex_match(line.substr(timePosition), std::regex(R"(CPUtime=\d+\.\d{6})")))
        << line.substr(timePosition);

    constexpr int nbNumbers = 100000;
    // Indexed by number, holding its place in the output; -1 means not seen yet.
    std::vector<long> positionOf(nbNumbers, -1);
    long position = 0;
    std::size_t at = 0;
    while (at < timePosition) {
        // Every piece is a blank, the number, a blank.
        ASSERT_EQ(line[at], ' ') << "at " << at;
        // For " 7  8 CPUtime=" the first piece has at 0 and end 2, giving 7; the next has at 3 and
        // end 5, giving 8; at is then 6, where the time starts, and the loop ends.
        const std::size_t end = line.find(' ', at + 1);
        // Also catches a missing blank, since npos is larger than any position.
        ASSERT_LT(end, timePosition) << "at " << at;
        const int number = std::stoi(line.substr(at + 1, end - at - 1));
        // Must come before the number is used as an index.
        ASSERT_TRUE(number >= 0 && number < nbNumbers) << number;
        ASSERT_EQ(positionOf[number], -1) << number << " printed twice";
        positionOf[number] = position++;
        at = end + 1;
    }
    // Together with the range and duplicate checks, this count proves that every number was
    // printed, so no -1 is left for the comparison below.
    ASSERT_EQ(position, nbNumbers);
    // In the order 0 3 1 4 2 5, only 3 comes before its predecessor, which is one block start. A
    // second one would mean a block printed out of order or split further.
    int nbBlockStarts = 0;
    for (int n = 1; n < nbNumbers; ++n)
        if (positionOf[n] < positionOf[n - 1]) ++nbBlockStarts;
    EXPECT_LE(nbBlockStarts, 1);
}

TEST_P(DemosInATeamOf, ShowTeamSizesPrintsOneFourOneThreeOne) {
    // The same lines are expected for either default team size.
    const std::vector<std::string> expected{" the first 1", "the thread1 4", "the main 1",
                                            "the thread2 3", "the main 1"};
    EXPECT_EQ(run("showTeamSizes"), expected);
}

// Inside the three-thread team the answer is the run time's own: positive is
// all that holds everywhere.
TEST_P(DemosInATeamOf, ShowMaxThreadsPrintsFourTenFourAnswerFour) {
    const auto lines = run("showMaxThreads");
    ASSERT_EQ(lines.size(), 5u);
    // Already 4 on the first line, whatever default the process was started with.
    EXPECT_EQ(lines[0], "4");
    EXPECT_EQ(lines[1], "10");
    EXPECT_EQ(lines[2], "4");
    const auto insideAnswer = numbersIn(lines[3], R"((\d+))");
    ASSERT_TRUE(insideAnswer) << lines[3];
    EXPECT_GT((*insideAnswer)[0], 0);
    EXPECT_EQ(lines[4], "4");
}

TEST_P(DemosInATeamOf, CountSharedLosesNoIncrement) {
    const auto lines = run("countShared");
    // Two lines for each thread and the total: 7 lines for a team of three, ending in 3000000.
    ASSERT_EQ(lines.size(), 2u * nbThreads() + 1);
    EXPECT_EQ(lines.back(), std::to_string(nbThreads() * 1000000));
    std::map<int, std::size_t> runningLine;
    std::map<int, std::size_t> runLine;
    // Stops before the last line, which is the total.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        // As the whole line must match, "running 2" cannot be taken for a "run" line, nor the
        // reverse.
        if (const auto running = numbersIn(lines[i], R"(running (\d+))")) {
            EXPECT_TRUE(runningLine.emplace((*running)[0], i).second) << lines[i];
        } else if (const auto run = numbersIn(lines[i], R"(run (\d+))")) {
            EXPECT_TRUE(runLine.emplace((*run)[0], i).second) << lines[i];
        } else {
            ADD_FAILURE() << lines[i];
        }
    }
    // Only the order within one thread is fixed; the lines of different threads may mix freely.
    for (int thread = 0; thread < nbThreads(); ++thread) {
        ASSERT_EQ(runningLine.count(thread), 1u) << thread;
        ASSERT_EQ(runLine.count(thread), 1u) << thread;
        EXPECT_LT(runningLine[thread], runLine[thread]) << thread;
    }
}

TEST_P(DemosInATeamOf, ReduceSumAddsEveryThreadsPartial) {
    const auto lines = run("reduceSum");
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(nbThreads()) + 1);
    std::multiset<int> partials;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const auto partial = numbersIn(lines[i], R"(Partial (\d+))");
        ASSERT_TRUE(partial) << lines[i];
        partials.insert((*partial)[0]);
    }
    std::multiset<int> expected;
    // Thread t contributes t + 2, so n threads add up to n(n + 3) / 2: 2 + 3 + 4 = 9 for three,
    // and 20 for five.
    for (int thread = 0; thread < nbThreads(); ++thread) expected.insert(thread + 2);
    EXPECT_EQ(partials, expected);
    EXPECT_EQ(lines.back(), "reduction " + std::to_string(nbThreads() * (nbThreads() + 3) / 2));
}

// Neither size is 4, the default that some demonstrations set, so the two cannot be confused.
INSTANTIATE_TEST_SUITE_P(OmpDemos, DemosInATeamOf, ::testing::Values(3, 5),
                         [](const auto& info) { return std::to_string(info.param); });

// The line count tells the test where the output of the next demonstration starts.
struct SetterCase {
    const char* setter;
    std::size_t nbSetterLines;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SetterCase.
void PrintTo(const SetterCase& c, std::ostream* out) { *out << c.setter; }

class DefaultOfFour : public ::testing::TestWithParam<SetterCase> {};

// One process runs them all, in the order named: the default of 4 set by one
// demonstration is the team of every later one without a num_threads clause.
TEST_P(DefaultOfFour, CarriesOverToTheDemonstrationsAfterIt) {
    const SetterCase& c = GetParam();
    const auto lines =
        outputLines(runOmpDemos({"helloTeam", c.setter, "helloTeam", "reduceSum"}, 3));
    const std::size_t afterSetter = 3 + c.nbSetterLines;
    ASSERT_EQ(lines.size(), afterSetter + 4 + 5);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(numbersIn(lines[i], R"(hello from \d of 3)")) << lines[i];
    for (std::size_t i = afterSetter; i < afterSetter + 4; ++i)
        EXPECT_TRUE(numbersIn(lines[i], R"(hello from \d of 4)")) << lines[i];
    for (std::size_t i = afterSetter + 4; i < afterSetter + 8; ++i)
        EXPECT_TRUE(numbersIn(lines[i], R"(Partial [2-5])")) << lines[i];
    // The partials of four threads, 2 + 3 + 4 + 5.
    EXPECT_EQ(lines.back(), "reduction 14");
}

INSTANTIATE_TEST_SUITE_P(OmpDemos, DefaultOfFour,
                         ::testing::Values(SetterCase{"showTeamSizes", 5},
                                           SetterCase{"showMaxThreads", 5}),
                         [](const auto& info) { return std::string(info.param.setter); });

TEST(OmpDemos, AnUnknownNameEndsWithStatusTwoAndRunsNothing) {
    const ProcessOutcome outcome = runOmpDemos({"helloTeam", "helloWorld"}, 3);
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitStatus, 2);
    // helloTeam is a valid name and comes first, so empty output shows that it was not run either.
    EXPECT_EQ(outcome.out, "");
    const std::string expectedStart =
        storedAsText("omp-demos: unknown demonstration \"helloWorld\"\nusage: ");
    // rfind from position 0 can match only at the start, so this tests a prefix and leaves the
    // rest of the usage text open.
    EXPECT_EQ(outcome.err.rfind(expectedStart, 0), 0u) << outcome.err;
}

// The parameter is the program's single argument, an option or a demonstration, so both kinds of
// output meet the same failures.
class FailingStandardOutput : public ::testing::TestWithParam<const char*> {};

// timeParallelLoop prints from worker threads: the failure must still reach
// the main thread's check.
TEST_P(FailingStandardOutput, OnAFullDiskIsAFailure) {
    // Linux fails every write to this device with "no space left"; systems without it skip the
    // test.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    ScratchDirectory scratch;
    // The shell only redirects here; the program itself is started directly.
    const ProcessOutcome outcome = runProcess(
        ProcessSpec{
            "/bin/sh",
            {"-c", std::string("exec '") + OMP_DEMOS_EXE + "' " + GetParam() + " >/dev/full"},
            scratch.path(),
            {},
            {}},
        1min);
    ASSERT_TRUE(outcome.exited);
    // The shell's exec replaces it with the program, so this status is the program's own.
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.err, "omp-demos: cannot write standard output: No space left on device\n");
}

// As in `omp-demos helloTeam | head -1`, with the reader gone before the
// first line.
TEST_P(FailingStandardOutput, InAPipeWithoutAReaderIsAFailure) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome =
        runProcess(ProcessSpec{OMP_DEMOS_EXE, {GetParam()}, scratch.path(), {}, {}}, 1min,
                   StandardOutput::closedPipe);
    // Writing to a pipe without a reader raises SIGPIPE, which by default kills the process; the
    // program has to outlive it to report the error.
    ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    EXPECT_EQ(outcome.exitStatus, 1);
    const auto lines = splitLines(outcome.err);
    // One message only, however many writes failed.
    ASSERT_EQ(lines.size(), 1u) << outcome.err;
    EXPECT_EQ(lines[0].rfind("omp-demos: cannot write standard output: ", 0), 0u) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(OmpDemos, FailingStandardOutput,
                         ::testing::Values("--list", "--help", "helloTeam", "timeParallelLoop"),
                         [](const auto& info) {
                             // GoogleTest allows no dashes in test names, so "--list" becomes
                             // "list". Names must stay distinct once the dashes are gone.
                             std::string name;
                             for (const char ch : std::string(info.param))
                                 if (ch != '-') name += ch;
                             return name;
                         });

}  // namespace
