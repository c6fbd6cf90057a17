/*
 * Checks that command-line arguments turn into the right study or into a usage error with the
 * exact expected wording. parseSweepCommand takes the arguments and a processor count and returns
 * a SweepCommand; checkSweepFits then holds that against memory and thread limits, and
 * studyConditionsOf derives the study's description from it. The text given to --command goes
 * through its own path: it is split by commandWords or wrapped by shellWords, and withSize puts a
 * size in place of {size}. Processor counts and limits are passed in as arguments, so the expected
 * values do not depend on the machine that runs the tests.
 */
#include "programs/sweep_command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/command_process.h"
#include "harness/command_words.h"

namespace {

// Both ends are included: range(2, 9) gives the eight values 2 to 9. A first above last gives an
// empty list. The step must be positive, and last must leave room for one more step within int,
// because the loop ends only once value has moved past last.
std::vector<int> range(int first, int last, int step = 1) {
    std::vector<int> values;
    for (int value = first; value <= last; value += step) values.push_back(value);
    return values;
}

// One row of the table below. The rows fill the fields by position, so a field added, removed or
// moved here has to be followed in every row.
struct CommandCase {
    // Also becomes the test's name through the lambda that ends INSTANTIATE_TEST_SUITE_P.
    // GoogleTest accepts only letters, digits and underscores there, and two rows with the same
    // description would clash.
    const char* description;
    std::vector<std::string> arguments;
    // Decides the default teams when --threads is absent: 2 processors give teams 2 to 9, 16 give
    // 2 to 32, which is twice the processors, and 4096 give 2 to 1024, where the limit on teams
    // cuts the list.
    int nbProcessors;
    // What the command comes to; ignored when error is set.
    bool vector;
    bool pi;
    // The ranges already expanded, in the order given. 10:35:10 comes to 10, 20, 30, since 40
    // would pass 35. 2147483646:2147483647:1000 comes to its first value alone, and the next step
    // would no longer fit an int.
    std::vector<int> sizes;
    // Follows the same expansion as sizes, but the step of a range may be left out and is then 1:
    // "5,2:3" comes to 5, 2, 3.
    std::vector<int> teamSizes;
    // 5 when --runs is absent.
    int nbRuns;
    // Empty when --out is absent. "--out=a=b" expects "a=b", so an argument is split at its first
    // equals sign and later ones belong to the value.
    std::string outDirectory;
    std::string error;  // the message of the misuse, "" when none
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CommandCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.description; }

class SweepCommandLine : public ::testing::TestWithParam<CommandCase> {};

// Each row takes one of two paths: with an error text the parse must throw, otherwise the parsed
// command is compared field by field.
TEST_P(SweepCommandLine, ComesToTheStudyOrNamesTheMisuse) {
    const CommandCase& c = GetParam();
    if (!c.error.empty()) {
        try {
            parseSweepCommand(c.arguments, c.nbProcessors);
            // Reached only if the parse did not throw. An exception of another type is not caught
            // here, and GoogleTest reports it as a failure of the case.
            ADD_FAILURE() << "accepted";
        } catch (const SweepUsageError& error) {
            // The whole message is compared, so rewording a message in the parser means changing
            // its row too.
            EXPECT_EQ(std::string(error.what()), c.error);
        }
        // The remaining fields of an error row are only fillers, so the comparisons below must not
        // run for it.
        return;
    }
    const SweepCommand command = parseSweepCommand(c.arguments, c.nbProcessors);
    EXPECT_FALSE(command.help);
    EXPECT_EQ(command.vector, c.vector);
    EXPECT_EQ(command.pi, c.pi);
    // Vector equality also compares the order, which is what ListsKeepTheOrderGiven relies on:
    // 3000 must stay ahead of 1000.
    EXPECT_EQ(command.study.sizes, c.sizes);
    EXPECT_EQ(command.study.teamSizes, c.teamSizes);
    EXPECT_EQ(command.study.nbRuns, c.nbRuns);
    EXPECT_EQ(command.outDirectory, c.outDirectory);
}

// The sizes expected when our loops are measured without --sizes: 100000, 200000 and so on to
// 1000000, ten in all.
const std::vector<int> designSizes = range(100000, 1000000, 100000);

// The expected settling rule for one set of arguments. The precision is held as a fraction, and
// without --precision all three expected fields are zero or false.
struct SettlingCase {
    std::vector<std::string> arguments;
    double precision;
    int maxRuns;
    bool revisit;
};

// A precision in percent becomes a fraction; the cap is four times the first
// runs, and at least four times the five it takes to settle, unless given; without --precision every measurement takes its runs.
TEST(SweepCommandLineSettling, PrecisionAndCapComeToTheRule) {
    // With --runs 3, four times the runs is 12, less than 4 x 5 = 20, so the cap is 20; with
    // --runs 8 it is 32. A cap given by --max-runs is kept even below 20, and may equal the number
    // of runs, as the row with 7 and 7 shows.
    const SettlingCase cases[] = {
        {{}, 0, 0, false},
        {{"--precision", "1"}, 0.01, 20, true},
        {{"--precision=2.5", "--runs", "3"}, 0.025, 20, true},
        {{"--precision=2.5", "--runs", "8"}, 0.025, 32, true},
        {{"--precision", "100", "--max-runs", "7"}, 1.0, 7, true},
        {{"--runs", "7", "--precision", "1", "--max-runs", "7"}, 0.01, 7, true},
        {{"--runs", "1", "--precision", "1"}, 0.01, 20, true},
    };
    for (const SettlingCase& c : cases) {
        const SweepCommand command = parseSweepCommand(c.arguments, 2);
        // The percentage is converted in floating point, so the comparison allows a few units in
        // the last place instead of asking for identical bits.
        EXPECT_DOUBLE_EQ(command.study.settling.precision, c.precision);
        EXPECT_EQ(command.study.settling.maxRuns, c.maxRuns);
        EXPECT_EQ(command.study.settling.revisit, c.revisit);
    }
}

// The prefix Cases names this suite Cases/SweepCommandLine, which keeps it apart from the plain
// SweepCommandLine tests below; GoogleTest refuses two fixture classes under one suite name. Rows
// that expect an error leave the other expectations at {} or 0. Duplicates count after expansion:
// "2:6:2,3:4" becomes 2, 4, 6, 3, 4, so 4 appears twice. "1e5" and "-2" are not whole numbers,
// while 0 is one and fails the lower bound instead. A number of 23 digits still gets the message
// about the upper bound, with its digits intact.
INSTANTIATE_TEST_SUITE_P(
    Cases, SweepCommandLine,
    ::testing::Values(
        CommandCase{"Defaults", {}, 2, true, true, designSizes, range(2, 9), 5, "", ""},
        CommandCase{"DefaultTeamsReachTwiceTheProcessors",
                    {},
                    16,
                    true,
                    true,
                    designSizes,
                    range(2, 32),
                    5,
                    "",
                    ""},
        CommandCase{
            "DefaultTeamsStopAt1024", {}, 4096, true, true, designSizes, range(2, 1024), 5, "", ""},
        CommandCase{"EveryOptionAsTwoArguments",
                    {"--benchmark", "pi", "--sizes", "1000,2000", "--threads", "2,3", "--runs", "3",
                     "--out", "results"},
                    2,
                    false,
                    true,
                    {1000, 2000},
                    {2, 3},
                    3,
                    "results",
                    ""},
        CommandCase{"EveryOptionWithAnEqualsSign",
                    {"--benchmark=vector", "--sizes=7", "--threads=4", "--runs=2", "--out=a=b"},
                    2,
                    true,
                    false,
                    {7},
                    {4},
                    2,
                    "a=b",
                    ""},
        CommandCase{"ListsKeepTheOrderGiven",
                    {"--sizes", "3000,1000:2000:1000", "--threads", "5,2:3"},
                    2,
                    true,
                    true,
                    {3000, 1000, 2000},
                    {5, 2, 3},
                    5,
                    "",
                    ""},
        CommandCase{"RangesStopAtOrBeforeTheirLastValue",
                    {"--sizes", "10:35:10", "--threads", "2:8:3"},
                    2,
                    true,
                    true,
                    {10, 20, 30},
                    {2, 5, 8},
                    5,
                    "",
                    ""},
        CommandCase{"ARangeOfOneValue",
                    {"--sizes", "5:5:1", "--threads", "4:4"},
                    2,
                    true,
                    true,
                    {5},
                    {4},
                    5,
                    "",
                    ""},
        CommandCase{"TheLargestSizeAndTeam",
                    {"--sizes", "2147483646:2147483647:1000", "--threads", "1024"},
                    2,
                    true,
                    true,
                    {2147483646},
                    {1024},
                    5,
                    "",
                    ""},
        CommandCase{"AnEvenNumberOfRuns",
                    {"--runs", "4"},
                    2,
                    true,
                    true,
                    designSizes,
                    range(2, 9),
                    4,
                    "",
                    ""},

        CommandCase{"UnknownOption",
                    {"--size", "5"},
                    2,
                    {},
                    {},
                    {},
                    {},
                    0,
                    "",
                    "unknown option \"--size\""},
        CommandCase{
            "ShortOption", {"-s", "5"}, 2, {}, {}, {}, {}, 0, "", "unknown option \"-s\""},
        CommandCase{"StrayArgument",
                    {"results"},
                    2,
                    {},
                    {},
                    {},
                    {},
                    0,
                    "",
                    "unexpected argument \"results\""},
        CommandCase{
            "MissingValueAtTheEnd", {"--runs"}, 2, {}, {}, {}, {}, 0, "", "--runs needs a value"},
        CommandCase{"MissingValueBeforeAnotherOption",
                    {"--sizes", "--runs", "3"},
                    2,
                    {},
                    {},
                    {},
                    {},
                    0,
                    "",
                    "--sizes needs a value"},
        CommandCase{"OptionTwice",
                    {"--runs", "3", "--runs=4"},
                    2,
                    {},
                    {},
                    {},
                    {},
                    0,
                    "",
                    "--runs given twice"},
        CommandCase{"UnknownBenchmark",
                    {"--benchmark", "matrix"},
                    2,
                    {},
                    {},
                    {},
                    {},
                    0,
                    "",
                    "--benchmark: expected vector, pi or all, found \"matrix\""},
        CommandCase{"EmptyList", {"--sizes="}, 2, {}, {}, {}, {}, 0, "", "--sizes: empty list"},
        CommandCase{"EmptyItem",
                    {"--threads", "2,,3"},
                    2,
                    {},
                    {},
                    {},
                    {},
                    0,
                    "",
                    "--threads: empty item in \"2,,3\""},
        CommandCase{"TrailingComma",
                    {"--threads", "2,"},
                    2,
                    {},
                    {},
                    {},
                    {},
                    0,
                    "",
                    "--threads: empty item in \"2,\""},
        CommandCase{"NotANumber",
                    {"--sizes", "1e5"},
                    2,
                    {},
                    {},
                    {},
                    {},
                    0,
                    "",
                    "--sizes: \"1e5\" is not a whole number"},
        CommandCase{"NegativeNumber",
                    {"--threads", "-2"},
                    2,
                    {},
                    {},
                    {},
                    {},
                    0,
                    "",
                    "--threads: \"-2\" is not a whole number"},
        CommandCase{"SizeRangeWithoutStep",
                    {"--sizes", "1000:2000"},
                    2,
                    {},
                    {},
                    {},
                    {},
                    0,
                    "",
                    "--sizes: \"1000:2000\" is neither a size nor a range FIRST:LAST:STEP"},
        CommandCase{"RangeWithFourParts",
                    {"--threads", "2:8:2:1"},
                    2,
                    {},
                    {},
                    {},
                    {},
                    0,
                    "",
                    "--threads: \"2:8:2:1\" is neither a team nor a range FIRST:LAST[:STEP]"},
        CommandCase{"DuplicateValue",
                    {"--sizes", "1000,2000,1000"},
                    2,
                    {},
                    {},
                    {},
                    {},
                    0,
                    "",
                    "--sizes: 1000 appears twice"},
        CommandCase{"DuplicateOnceRangesAreExpanded",
                    {"--threads", "2:6:2,3:4"},
                    2,
                    {},
                    {},
                    {},
                    {},
                    0,
                    "",
                    "--threads: 4 appears twice"},
        CommandCase{
            "SizeZero", {"--sizes", "0"}, 2, {}, {}, {}, {}, 0, "", "--sizes: size 0 is below 1"},
        CommandCase{"RangeFromZero",
                    {"--sizes", "0:10:5"},
                    2,
                    {},
                    {},
                    {},
                    {},
                    0,
                    "",
                    "--sizes: size 0 is below 1"},
        CommandCase{"TeamZero",
                    {"--threads", "0"},
                    2,
                    {},
                    {},
                    {},
                    {},
                    0,
                    "",
                    "--threads: team 0 is below 1"},
        CommandCase{"TeamOfOne",
                    {"--threads", "1:4"},
                    2,
                    {},
                    {},
                    {},
                    {},
                    0,
                    "",
                    "--threads: a team of 1 is not measured (the runs file keeps 1 for the "
                    "serial runs); teams start at 2"},
        CommandCase{
            "NoRuns", {"--runs", "0"}, 2, {}, {}, {}, {}, 0, "", "--runs: count 0 is below 1"},
        CommandCase{"StepZero",
                    {"--sizes", "10:20:0"},
                    2,
                    {},
                    {},
                    {},
                    {},
                    0,
                    "",
                    "--sizes: step 0 in \"10:20:0\""},
        CommandCase{"FirstPastLast",
                    {"--threads", "8:2"},
                    2,
                    {},
                    {},
                    {},
                    {},
                    0,
                    "",
                    "--threads: range \"8:2\" starts past its end"},
        CommandCase{"TeamBeyond1024",
                    {"--threads", "2,1025"},
                    2,
                    {},
                    {},
                    {},
                    {},
                    0,
                    "",
                    "--threads: team 1025 is beyond 1024"},
        CommandCase{"SizeBeyondTheFiles",
                    {"--sizes", "2147483648"},
                    2,
                    {},
                    {},
                    {},
                    {},
                    0,
                    "",
                    "--sizes: size 2147483648 is beyond 2147483647"},
        CommandCase{"SizeOfManyDigits",
                    {"--sizes", "99999999999999999999999"},
                    2,
                    {},
                    {},
                    {},
                    {},
                    0,
                    "",
                    "--sizes: size 99999999999999999999999 is beyond 2147483647"},
        CommandCase{"RangeEndBeyondTheFiles",
                    {"--sizes", "1:4294967296:1"},
                    2,
                    {},
                    {},
                    {},
                    {},
                    0,
                    "",
                    "--sizes: size 4294967296 is beyond 2147483647"},
        // The limit itself is a list that may be given; one more is not.
        CommandCase{"AsManyValuesAsAllowed",
                    {"--sizes", "1:100000:1", "--threads", "2"},
                    2,
                    true,
                    true,
                    range(1, 100000),
                    {2},
                    5,
                    "",
                    ""},
        CommandCase{"OneValueTooMany",
                    {"--sizes", "1:100001:1"},
                    2,
                    {},
                    {},
                    {},
                    {},
                    0,
                    "",
                    "--sizes: more than 100000 values"},
        CommandCase{"TooManyValues",
                    {"--sizes", "1:2147483647:1"},
                    2,
                    {},
                    {},
                    {},
                    {},
                    0,
                    "",
                    "--sizes: more than 100000 values"},
        CommandCase{
            "EmptyDirectory", {"--out="}, 2, {}, {}, {}, {}, 0, "", "--out: empty directory name"},
        CommandCase{"EmptyJsonFileName",
                    {"--json", ""},
                    2,
                    {},
                    {},
                    {},
                    {},
                    0,
                    "",
                    "--json: empty file name"},
        CommandCase{"RunsBeyondWhatMemoryHolds",
                    {"--runs", "100001"},
                    2,
                    {},
                    {},
                    {},
                    {},
                    0,
                    "",
                    "--runs: count 100001 is beyond 100000"},
        CommandCase{
            "HelpWithAValue", {"--help=yes"}, 2, {}, {}, {}, {}, 0, "", "--help takes no value"},
        CommandCase{"ControlCharactersShownEscaped",
                    {"--benchmark", "pi\x1b[2J"},
                    2,
                    {},
                    {},
                    {},
                    {},
                    0,
                    "",
                    "--benchmark: expected vector, pi or all, found \"pi\\x1b[2J\""}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.description; });

// The default is an empty string, which cannot be mistaken for a given name because the table
// shows an empty --json being refused.
TEST(SweepCommandLine, JsonFileIsKeptAsGivenAndNoneByDefault) {
    EXPECT_EQ(parseSweepCommand({}, 2).jsonFile, "");
    EXPECT_EQ(parseSweepCommand({"--json", "a.json"}, 2).jsonFile, "a.json");
    // The path is neither placed under the --out directory nor normalised, and the space in it
    // survives.
    EXPECT_EQ(parseSweepCommand({"--out", "d", "--json=../b c.json"}, 2).jsonFile, "../b c.json");
    // The highest count accepted; the table has 100001 refused.
    EXPECT_EQ(parseSweepCommand({"--runs", "100000"}, 2).study.nbRuns, 100000);
}

TEST(SweepCommandLine, HelpWinsOverEverythingAfterIt) {
    EXPECT_TRUE(parseSweepCommand({"--help"}, 2).help);
    // The unknown option --bogus would be an error by itself, so the parse must stop judging
    // arguments once it meets --help, even when valid options came first.
    EXPECT_TRUE(parseSweepCommand({"--runs", "3", "--help", "--bogus"}, 2).help);
}

// A parsed study together with the limits it is held against. The error is the full expected
// message, limits and their source included.
struct FitCase {
    const char* description;
    std::vector<std::string> arguments;
    // A number of bytes and the text that names where the limit comes from, which the message
    // repeats in parentheses. A default value states no limit, so even the largest size passes.
    MemoryLimit memory;
    // Built like the memory limit, with a number of threads in place of bytes.
    ThreadLimit threads;
    std::string error;  // "" when the study fits
};

// Three float vectors of the largest size against the memory the process may
// use; pi holds no data. The largest team against the threads it may have.
TEST(SweepCommandLine, RefusesAStudyTheProcessCannotHold) {
    // An element takes 3 x 4 = 12 bytes, so 1048576 elements take exactly 12 MiB, and reaching the
    // limit still fits. One element more is 12 bytes over and is reported as 13 MiB: the need is
    // rounded up, otherwise the message would call 12 MiB more than 12 MiB. The largest value
    // stands first in some lists and last in others, so the check has to look for it whatever the
    // order. A team of 64 under a limit of 64 likewise passes.
    const FitCase cases[] = {
        {"VectorsFitExactly", {"--sizes", "1000,1048576"}, {12u << 20, "physical memory"}, {}, ""},
        {"LargestSizeOneTooMany",
         {"--sizes", "1048577,1000"},
         {12u << 20, "ulimit -v"},
         {},
         "--sizes: the vectors of size 1048577 take 13 MiB, more than the 12 MiB this process "
         "may use (ulimit -v)"},
        {"PiHoldsNoVectors",
         {"--benchmark", "pi", "--sizes", "2147483647"},
         {1u << 20, "x"},
         {},
         ""},
        {"NoLimitStated", {"--sizes", "2147483647"}, {}, {}, ""},
        {"TeamWithinTheThreadLimit", {"--threads", "2:64"}, {}, {64, "kernel.pid_max"}, ""},
        {"TeamBeyondTheThreadLimit",
         {"--threads", "65,2"},
         {},
         {64, "kernel.pid_max"},
         "--threads: a team of 65 is more threads than this system lets a process have: at most "
         "64 (kernel.pid_max)"},
    };
    for (const FitCase& c : cases) {
        // The cases share one test, so this is what tells which of them a failure belongs to.
        SCOPED_TRACE(c.description);
        // Parsed outside the try block, so that a usage error from the parse fails the test
        // instead of being compared with the message expected from checkSweepFits.
        const SweepCommand command = parseSweepCommand(c.arguments, 2);
        try {
            checkSweepFits(command, c.memory, c.threads);
            // Runs only when nothing was thrown, and so fails exactly for the cases that expected
            // a message.
            EXPECT_EQ(c.error, "");
        } catch (const SweepUsageError& error) {
            EXPECT_EQ(std::string(error.what()), c.error);
        }
    }
}

// The largest size's vectors counted in 64 bits: 32 bits would wrap to a
// few gigabytes less and let a study through that cannot be held.
TEST(SweepCommandLine, VectorBytesDoNotWrapAtTheLargestSize) {
    // The product is 25769803764 bytes, about 24 GiB; cut to 32 bits it would read 4294967284. The
    // ull suffixes keep the expected value itself from overflowing int.
    EXPECT_EQ(vectorBytes(2147483647), 3ull * 4ull * 2147483647ull);
    EXPECT_EQ(vectorBytes(1), 12u);
}

}  // namespace

// The command's words, split without a shell.
TEST(CommandWords, SplitAsDocumented) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"prog", {"prog"}},
        {"  prog\ta \n b  ", {"prog", "a", "b"}},
        {"prog 'a b' \"c d\"", {"prog", "a b", "c d"}},
        {"prog '' \"\"", {"prog", "", ""}},
        {"prog '$HOME \\ \"x\"'", {"prog", "$HOME \\ \"x\""}},
        {"prog \"a\\\"b\\\\c\\d\"", {"prog", "a\"b\\c\\d"}},
        {"prog a\\ b c\\'d", {"prog", "a b", "c'd"}},
        {"prog x'y'\"z\"", {"prog", "xyz"}},
        {"prog > out | tee *", {"prog", ">", "out", "|", "tee", "*"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(commandWords(c.text), c.words);
    }
    // The third text ends in an escaped quote, which does not close the string, and the fourth
    // ends in a backslash with nothing to escape. Each must throw instead of returning the words
    // read so far.
    for (const char* unclosed : {"prog 'a", "prog \"a", "prog \"a\\\"", "prog a\\"}) {
        SCOPED_TRACE(unclosed);
        EXPECT_THROW(commandWords(unclosed), CommandWordsError);
    }
}

TEST(CommandWords, EverySizePlaceholderTakesTheSize) {
    // The placeholder is replaced wherever it stands, also twice within one word, and words
    // without it pass through unchanged.
    EXPECT_EQ(withSize({"prog", "-n", "{size}", "--grid={size}x{size}"}, 1000),
              (std::vector<std::string>{"prog", "-n", "1000", "--grid=1000x1000"}));
    EXPECT_TRUE(takesSize({"prog", "-n={size}"}));
    // The match needs the braces and the exact lower-case spelling.
    EXPECT_FALSE(takesSize({"prog", "{Size}", "size"}));
}

TEST(CommandWords, NamesComeFromTheProgramAndMustNameAFile) {
    // Only the last part of the path counts, and a character outside letters, digits, '-' and '_'
    // becomes '_', so the dot of a.out turns into an underscore.
    EXPECT_EQ(defaultCommandName("./a.out"), "a_out");
    EXPECT_EQ(defaultCommandName("/usr/bin/my-solver_2"), "my-solver_2");
    EXPECT_EQ(defaultCommandName(""), "command");
    // A derived name is cut to 64 characters.
    EXPECT_EQ(defaultCommandName(std::string(70, 'x')), std::string(64, 'x'));
}

// --command and its options come to the plan; the study's own options around
// them as for our loops.
TEST(SweepCommandLine, ACommandComesToItsPlan) {
    const SweepCommand sized =
        parseSweepCommand({"--runs", "3", "--command", "./solve -n {size}", "--sizes", "10,20",
                           "--threads", "2,4", "--timeout=2.5", "--command-output", "log.txt"},
                          2);
    // Fatal on purpose: the lines below dereference the optional, which is undefined behaviour
    // when it is empty.
    ASSERT_TRUE(sized.command.has_value());
    // A command takes the place of our loops, so both of their flags must be off although no
    // --benchmark was given.
    EXPECT_FALSE(sized.vector);
    EXPECT_FALSE(sized.pi);
    // The placeholder stays in the plan, since one plan serves both sizes, 10 and 20; withSize
    // fills it in for a given size.
    EXPECT_EQ(sized.command->words, (std::vector<std::string>{"./solve", "-n", "{size}"}));
    EXPECT_EQ(sized.command->name, "solve");
    EXPECT_FALSE(sized.command->shell);
    EXPECT_EQ(sized.command->timeoutSeconds, 2.5);
    // The relative log.txt is resolved during the parse, so the stored path no longer depends on
    // the current directory. The --json name, by contrast, is kept as given.
    EXPECT_TRUE(std::filesystem::path(sized.command->outputFile).is_absolute());
    EXPECT_EQ(std::filesystem::path(sized.command->outputFile).filename(), "log.txt");
    EXPECT_EQ(sized.study.sizes, (std::vector<int>{10, 20}));
    EXPECT_EQ(sized.study.teamSizes, (std::vector<int>{2, 4}));
    EXPECT_EQ(sized.study.nbRuns, 3);
    const StudyConditions conditions = studyConditionsOf(sized);
    // The command's name stands where the names of our loops would, and the next check expects the
    // command text as typed, with {size} unfilled.
    EXPECT_EQ(conditions.benchmarks, (std::vector<std::string>{"solve"}));
    EXPECT_EQ(conditions.command, "./solve -n {size}");

    const SweepCommand nominal =
        parseSweepCommand({"--shell", "--command", "make run | tail -1", "--name", "run-1"}, 2);
    ASSERT_TRUE(nominal.command.has_value());
    // With --shell the text is not split into words here, so the pipe is left for the shell to
    // interpret. The expectation is built with shellWords, so this test does not fix how the shell
    // is called.
    EXPECT_EQ(nominal.command->words,
              shellWords("make run | tail -1"));
    EXPECT_EQ(nominal.command->name, "run-1");
    EXPECT_EQ(nominal.command->outputFile, "");
    // Zero means that no --timeout was given; a given one has to be above 0, so the two cannot be
    // confused.
    EXPECT_EQ(nominal.command->timeoutSeconds, 0);
    // Without {size} in its text the command is measured at the single nominal size 1, not at the
    // default sizes of our loops.
    EXPECT_EQ(nominal.study.sizes, (std::vector<int>{1}));
    EXPECT_TRUE(studyConditionsOf(nominal).commandShell);
    // The empty optional is what marks a study of our loops.
    EXPECT_FALSE(parseSweepCommand({}, 2).command.has_value());
}

// Each option is described once.
TEST(SweepCommandLine, HelpDescribesEachOptionOnce) {
    const std::string help = sweepHelp();
    // The list is written by hand, so a new option is checked only once it is added here.
    for (const char* option : {"--benchmark", "--sizes", "--threads", "--runs", "--precision",
                               "--max-runs", "--out", "--json", "--command", "--shell", "--name",
                               "--command-output", "--timeout", "-h, --help", "--version"}) {
        SCOPED_TRACE(option);
        // The newline and indent match only where a help line starts, not where another option's
        // text mentions this one. The closing space keeps --command from also matching
        // --command-output.
        const std::string line = std::string("\n  ") + option + " ";
        std::size_t nbLines = 0;
        for (std::size_t at = help.find(line); at != std::string::npos;
             at = help.find(line, at + 1))
            ++nbLines;
        EXPECT_EQ(nbLines, 1u) << help;
    }
}

TEST(SweepCommandLine, MisuseOfACommandIsNamed) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    // Blank text has no words, while a pair of quotes has one empty word; both are empty commands
    // but get different messages. With '' -v only the program name is empty, which is a third
    // message. A week is 7 x 24 x 3600 = 604800 s, so 604801 is the first whole second refused.
    // {size} and --sizes need each other, and each one alone is refused. The name of ./vector is
    // derived from the program yet still checked against the reserved names, just as a name given
    // by --name is checked for its characters.
    const Case cases[] = {
        {{"--command", "  "}, "--command: an empty command"},
        {{"--shell", "--command", " "}, "--command: an empty command"},
        {{"--command", "\"\""}, "--command: an empty command (every word of it is empty)"},
        {{"--shell", "--command", "'' \"\""},
         "--command: an empty command (every word of it is empty)"},
        {{"--command", "'' -v"}, "--command: an empty program name (the first word is empty)"},
        {{"--command", "prog 'a"}, "--command: a single quote without its closing quote in \"prog 'a\""},
        {{"--command", "prog", "--benchmark", "pi"},
         "--benchmark: not with --command, which measures the command in place of our loops"},
        {{"--command", "prog", "--command", "prog"}, "--command given twice"},
        {{"--command"}, "--command needs a value"},
        {{"--command", "prog", "--shell=yes"}, "--shell takes no value"},
        {{"--command", "prog", "--timeout", "-1"},
         "--timeout: -1 is not above 0 and at most a week (604800 s)"},
        {{"--command", "prog", "--timeout", "604801"},
         "--timeout: 604801 is not above 0 and at most a week (604800 s)"},
        {{"--command", "prog", "--timeout", "1s"},
         "--timeout: expected a number of seconds, found \"1s\""},
        {{"--command", "prog", "--name", "a b"},
         "--name: \"a b\": may hold only letters, digits, '-' and '_'"},
        {{"--command", "./vector"},
         "the command's name \"vector\", from its program: is reserved: out_vector.csv is one "
         "of the project's own result files; give it another with --name"},
        {{"--command", "prog", "--command-output="}, "--command-output: empty file name"},
        {{"--command", "prog {size}"}, "--command: it takes {size}, which needs --sizes"},
        {{"--command", "prog", "--sizes", "5"},
         "--sizes: the command has no {size} to take them; without one it is measured at one "
         "nominal size"},
        {{"--shell"}, "--shell: only with --command"},
        {{"--timeout", "2"}, "--timeout: only with --command"},
        {{"--command-output", "f"}, "--command-output: only with --command"},
    };
    for (const Case& c : cases) {
        // The expected message labels the case, as these rows have no description.
        SCOPED_TRACE(c.error);
        try {
            parseSweepCommand(c.arguments, 2);
            ADD_FAILURE() << "accepted";
        } catch (const SweepUsageError& error) {
            EXPECT_EQ(std::string(error.what()), c.error);
        }
    }
    // The "x" would be refused as a timeout, so this holds only if --help ends the parse before
    // that value is read, with a command already given.
    EXPECT_TRUE(parseSweepCommand({"--command", "prog", "--help", "--timeout", "x"}, 2).help);
}
