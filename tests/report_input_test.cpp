// The report refuses result files that are not what the benchmark writes: one
// problem per broken file naming file, line and fault, read in process; and
// through omp-speedup-report, those lines, status 2, and nothing printed or
// drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "harness/kernel_name.h"
#include "report/input/report_inputs.h"
#include "tests/report_fixture.h"
#include "tests/support/csv_lines.h"
#include "tests/support/platform_expectations.h"
#include "tests/support/scratch_directory.h"

namespace {

// Breaks copies of the fixture's result files one at a time and checks that the reading names the
// fault, then that omp-speedup-report prints the same lines and stops. Many checks call
// readReportInputs in process; others start the program to see its status and output. Later tests
// change which files a study directory holds and check the notes, problems and benchmarks read
// from it. In-process messages have the scratch directory's path stripped before they are
// compared. The headers and helpers must stay above the table of broken files, which uses them
// during static initialisation.
const std::string vectorHeader = "nbThreads,size,executionTime,speedUp,efficacity,realEfficacity";
// The pi layout has a seventh column and calls its size nbPas, so neither header can pass for the
// other.
const std::string piHeader = "nbThreads,nbPas,executionTime,speedUp,efficacity,realEfficacity,pi";

// Replaces the whole file. Binary mode matters because the cases are about exact bytes: line ends,
// byte-order marks and a missing last newline must reach the reader as given.
void writeFile(const std::filesystem::path& file, const std::string& content) {
    std::ofstream out(file, std::ios::binary);
    out << content;
}

// The fixture file with line `line` (1 = header) replaced.
std::string withLine(const char* name, std::size_t line, const std::string& text,
                     const char* fixture = "report") {
    // The table calls this before main starts. A line number beyond the file, or 0, makes at()
    // throw, which ends the test program before any test runs.
    auto lines = readLines(std::filesystem::path(OMP_SPEEDUP_TEST_DATA) / fixture / name);
    lines.at(line - 1) = text;
    std::string content;
    // Each line gets its newline back, the last one too, so a case made here is never also a file
    // cut short.
    for (const auto& l : lines) content += l + "\n";
    return content;
}

std::string fixtureText(const char* name) {
    return readFile(std::filesystem::path(OMP_SPEEDUP_TEST_DATA) / "report" / name);
}

// The report names files as the platform writes paths: results\out_pi.csv on
// Windows where the cases below say results/out_pi.csv.
std::string withNativeSeparators(std::string text) {
    const std::string written = "results/";
    // Joining with an empty name adds the platform's separator, giving "results/" or "results\".
    const std::string native = (std::filesystem::path("results") / "").string();
    // The search goes on after the replaced text. Where the native separator is already a slash
    // the replacement equals what was found, and searching from the same place again would never
    // end. A message may name two files, as the median mismatch does, so one replacement is not
    // enough.
    for (auto at = text.find(written); at != std::string::npos;
         at = text.find(written, at + native.size())) {
        text.replace(at, written.size(), native);
    }
    return text;
}

// One fault in one file and the single message it must cause. A case changes nothing else, so a
// second problem in the result means the reader reported a follow-on of the first.
struct BrokenInput {
    // Also the test's name in GoogleTest, so it has to be unique and made of letters, digits and
    // underscores only.
    const char* description;
    // A name inside results. It may be out_environment.txt, which the copied fixture does not
    // hold; the case then creates it.
    const char* file;
    std::string content;  // the file's new content; "-" removes it
    // Written with forward slashes and without the program's name; the tests convert the one and
    // add the other where needed.
    std::string expectedError;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BrokenInput. Without it a failing case would be shown as raw bytes.
void PrintTo(const BrokenInput& c, std::ostream* out) { *out << c.description; }

// The fixture in DIRECTORY/results with the case's file broken.
void prepareBrokenResults(const std::filesystem::path& directory, const BrokenInput& c) {
    const auto results = directory / "results";
    // The copy comes first because the case's file replaces or removes one of the copied ones.
    copyReportFixture(results);
    // An empty content is a case of its own, the empty file, so removal needs a mark that differs
    // from it.
    if (c.content == "-") {
        std::filesystem::remove(results / c.file);
    } else {
        writeFile(results / c.file, c.content);
    }
}

// The problems found reading DIRECTORY/results, as the program prints them
// when given "results": without the directory the scratch space is in.
std::vector<std::string> problemsReading(const std::filesystem::path& directory) {
    std::vector<std::string> problems = readReportInputs(directory / "results").problems;
    // The prefix ends in a separator, so what remains of a path starts at "results".
    const std::string prefix = (directory / "").string();
    // Erasing moves the rest of the text to the same position, so the search resumes there and
    // each pass shortens the text. Messages that name two files lose the prefix twice.
    for (std::string& problem : problems)
        for (auto at = problem.find(prefix); at != std::string::npos; at = problem.find(prefix, at))
            problem.erase(at, prefix.size());
    return problems;
}

const std::vector<BrokenInput> brokenInputs = {
    BrokenInput{"TooFewFields", "out_pi.csv",
                withLine("out_pi.csv", 7, "3,200000,0.000468,1.709999,0.570000,0.427500"),
                "results/out_pi.csv:7: expected 7 fields, found 6"},
    BrokenInput{"TooManyFields", "out_vector.csv",
                withLine("out_vector.csv", 2, "2,100000,0.000059,0.680000,0.340000,0.170000,1"),
                "results/out_vector.csv:2: expected 6 fields, found 7"},
    BrokenInput{"NotANumber", "out_vector.csv",
                withLine("out_vector.csv", 3, "3,100000,abc,0.510000,0.170000,0.127500"),
                "results/out_vector.csv:3: field 3 (executionTime): expected a finite decimal "
                "number, found \"abc\""},
    BrokenInput{"NumberWithTrailingText", "out_pi.csv",
                withLine("out_pi.csv", 2, "2,100000,0.000294,1.36x,0.680000,0.340000,3.141593"),
                "results/out_pi.csv:2: field 4 (speedUp): expected a finite decimal number, "
                "found \"1.36x\""},
    BrokenInput{"NumberWithABlank", "out_pi.csv",
                withLine("out_pi.csv", 2, "2,100000,0.000294,1.360000,0.680000,0.340000, 3.141593"),
                "results/out_pi.csv:2: field 7 (pi): expected a finite decimal number, found \" "
                "3.141593\""},
    BrokenInput{"InfiniteSpeedUp", "out_pi.csv",
                withLine("out_pi.csv", 4, "4,100000,0.000000,inf,inf,inf,3.141593"),
                "results/out_pi.csv:4: field 4 (speedUp): expected a finite decimal number, "
                "found \"inf\""},
    // NaN compares false with everything: a check written as "value < 0"
    // or "value > limit" lets it through.
    BrokenInput{"NaNTime", "out_vector.csv",
                withLine("out_vector.csv", 3, "3,100000,nan,0.510000,0.170000,0.127500"),
                "results/out_vector.csv:3: field 3 (executionTime): expected a finite decimal "
                "number, found \"nan\""},
    BrokenInput{"NaNSpeedUp", "out_pi.csv",
                withLine("out_pi.csv", 3, "3,100000,0.000261,NaN,0.510000,0.382500,3.141593"),
                "results/out_pi.csv:3: field 4 (speedUp): expected a finite decimal number, "
                "found \"NaN\""},
    BrokenInput{"NaNRunTime", "out_runs.csv",
                withLine("out_runs.csv", 2, "vector,100000,1,1,nan,1,5f3c9a1e7b2d4c80"),
                "results/out_runs.csv:2: field 5 (seconds): expected a finite decimal number, "
                "found \"nan\""},
    // Finite, but beyond anything a run measures: gnuplot overflows on them.
    BrokenInput{"TimeOf1e308", "out_pi.csv",
                withLine("out_pi.csv", 2, "2,100000,1e308,1.360000,0.680000,0.340000,3.141593"),
                "results/out_pi.csv:2: field 3 (executionTime): 1e308 cannot have been "
                "measured (no timed run of a sweep lasts a day)"},
    BrokenInput{"TimeAboveADay", "out_vector.csv",
                withLine("out_vector.csv", 2, "2,100000,86400.5,0.680000,0.340000,0.170000"),
                "results/out_vector.csv:2: field 3 (executionTime): 86400.5 cannot have been "
                "measured (no timed run of a sweep lasts a day)"},
    BrokenInput{"SpeedUpOf1e308", "out_pi.csv",
                withLine("out_pi.csv", 2, "2,100000,0.000294,1e308,0.680000,0.340000,3.141593"),
                "results/out_pi.csv:2: field 4 (speedUp): 1e308 cannot have been measured (a "
                "team of 2 is at most 128 times as fast as one thread)"},
    BrokenInput{"SpeedUpAbove64PerThread", "out_vector.csv",
                withLine("out_vector.csv", 4, "4,100000,0.000094,256.5,0.106250,0.106250"),
                "results/out_vector.csv:4: field 4 (speedUp): 256.5 cannot have been measured "
                "(a team of 4 is at most 256 times as fast as one thread)"},
    BrokenInput{"EfficacityAbove64", "out_vector.csv",
                withLine("out_vector.csv", 2, "2,100000,0.000059,0.680000,64.5,0.170000"),
                "results/out_vector.csv:2: field 5 (efficacity): 64.5 cannot have been "
                "measured (it is the speed-up per thread, at most 64)"},
    BrokenInput{"RealEfficacityOf1e308", "out_pi.csv",
                withLine("out_pi.csv", 2, "2,100000,0.000294,1.360000,0.680000,1e308,3.141593"),
                "results/out_pi.csv:2: field 6 (realEfficacity): 1e308 cannot have been "
                "measured (it is a quarter of the speed-up, a team of 2 is at most 128 times "
                "as fast as one thread)"},
    BrokenInput{"RunOfMoreThanADay", "out_runs.csv",
                withLine("out_runs.csv", 2, "vector,100000,1,1,90000,1,5f3c9a1e7b2d4c80"),
                "results/out_runs.csv:2: field 5 (seconds): 90000 cannot have been measured "
                "(no timed run of a sweep lasts a day)"},
    BrokenInput{"FractionalTeamSize", "out_vector.csv",
                withLine("out_vector.csv", 2, "2.5,100000,0.000059,0.680000,0.340000,0.170000"),
                "results/out_vector.csv:2: field 1 (nbThreads): expected a whole number, found "
                "\"2.5\""},
    BrokenInput{
        "TeamOfNoThreads", "out_vector.csv",
        withLine("out_vector.csv", 2, "0,100000,0.000059,0.680000,0.340000,0.170000"),
        "results/out_vector.csv:2: field 1 (nbThreads): a team has at least 1 thread, found 0"},
    BrokenInput{"NegativeSize", "out_pi.csv",
                withLine("out_pi.csv", 2, "2,-100000,0.000294,1.360000,0.680000,0.340000,3.141593"),
                "results/out_pi.csv:2: field 2 (nbPas): expected a positive size, found -100000"},
    BrokenInput{"SizeZero", "out_vector.csv",
                withLine("out_vector.csv", 2, "2,0,0.000059,0.680000,0.340000,0.170000"),
                "results/out_vector.csv:2: field 2 (size): expected a positive size, found 0"},
    BrokenInput{"RunOfSizeZero", "out_runs.csv",
                withLine("out_runs.csv", 2, "vector,0,1,1,0.000040800,1,5f3c9a1e7b2d4c80"),
                "results/out_runs.csv:2: field 2 (size): expected at least 1, found 0"},
    BrokenInput{"NegativeTime", "out_vector.csv",
                withLine("out_vector.csv", 2, "2,100000,-0.000059,0.680000,0.340000,0.170000"),
                "results/out_vector.csv:2: field 3 (executionTime): must not be negative, "
                "found -0.000059"},
    // A second row of one measurement supersedes the first (a sweep's
    // revisit appends one); here it took the place of another cell's row.
    BrokenInput{"SameMeasurementTwice", "out_vector.csv",
                withLine("out_vector.csv", 4, "2,100000,0.000059,0.680000,0.340000,0.170000"),
                "results/out_runs.csv:17: vector size 100000 with 4 threads is not in "
                "results/out_vector.csv"},
    // The superseding row stands, and is checked against all the runs.
    BrokenInput{"SupersedingRowNotTheMedianOfItsRuns", "out_vector.csv",
                fixtureText("out_vector.csv") + "2,100000,0.000099,0.680000,0.340000,0.170000\n",
                "results/out_runs.csv:7: the 5 runs of vector size 100000 with 2 threads have the "
                "median 0.000059 s, but results/out_vector.csv:11 says 0.000099 s (are the files "
                "from different runs?)"},
    BrokenInput{"WrongHeader", "out_vector.csv",
                withLine("out_vector.csv", 1,
                         "nbThreads,size,executionTime,speedUp,efficiency,realEfficacity"),
                "results/out_vector.csv:1: expected the header \"" + vectorHeader +
                    "\", found \"nbThreads,size,executionTime,speedUp,efficiency,realEfficacity\""},
    // An editor's byte-order mark before a header that is otherwise right:
    // shown again, the two headers would look the same.
    BrokenInput{"HeaderAfterAByteOrderMark", "out_vector.csv",
                "\xEF\xBB\xBF" + fixtureText("out_vector.csv"),
                "results/out_vector.csv:1: starts with a UTF-8 byte-order mark (bytes EF BB "
                "BF), which omp-speedup never writes"},
    BrokenInput{"RunsAfterAUtf16ByteOrderMark", "out_runs.csv",
                "\xFF\xFE" + fixtureText("out_runs.csv"),
                "results/out_runs.csv:1: starts with a UTF-16 byte-order mark (bytes FF FE), "
                "which omp-speedup never writes"},
    BrokenInput{"EnvironmentAfterAByteOrderMark", "out_environment.txt",
                "\xEF\xBB\xBF" + fixtureText("out_environment.txt"),
                "results/out_environment.txt:1: starts with a UTF-8 byte-order mark (bytes EF "
                "BB BF), which omp-speedup never writes"},
    BrokenInput{"ControlCharactersInAHeader", "out_pi.csv",
                withLine("out_pi.csv", 1, "nbThreads\x1b[2J,nbPas\x7f"),
                "results/out_pi.csv:1: expected the header \"" + piHeader +
                    "\", found \"nbThreads\\x1b[2J,nbPas\\x7f\""},
    BrokenInput{"AnEndlessLine", "out_runs.csv", std::string(3 << 20, '\0'),
                "results/out_runs.csv:1: a line longer than 1048576 bytes: not a file "
                "omp-speedup writes"},
    BrokenInput{"VectorHeaderInThePiFile", "out_pi.csv",
                vectorHeader + "\n2,100000,0.000294,1.360000,0.680000,0.340000\n",
                "results/out_pi.csv:1: expected the header \"" + piHeader + "\", found \"" +
                    vectorHeader + "\""},
    BrokenInput{"EmptyFile", "out_pi.csv", "",
                "results/out_pi.csv:1: empty file, expected the header \"" + piHeader + "\""},
    BrokenInput{"EmptyLine", "out_pi.csv", withLine("out_pi.csv", 5, ""),
                "results/out_pi.csv:5: empty line"},
    BrokenInput{
        "TruncatedLastLine", "out_vector.csv",
        fixtureText("out_vector.csv").substr(0, fixtureText("out_vector.csv").size() - 5),
        "results/out_vector.csv:10: the last line has no line end (the file was cut short)"},
    BrokenInput{"MissingFile", "out_pi.csv", "-",
                "results/out_pi.csv: cannot open: No such file or directory"},
    BrokenInput{"UnknownBenchmarkInRuns", "out_runs.csv",
                withLine("out_runs.csv", 3, "vector.csv,100000,2,1,0.000056471,2,5f3c9a1e7b2d4c80"),
                "results/out_runs.csv:3: field 1 (benchmark): expected vector, pi or a kernel's "
                "name (letters, digits, '-', '_'), found \"vector.csv\""},
    BrokenInput{"RunTwice", "out_runs.csv",
                withLine("out_runs.csv", 8, "vector,100000,2,1,0.000057647,2,5f3c9a1e7b2d4c80"),
                "results/out_runs.csv:8: run 1 of vector size 100000 with 2 threads is already "
                "on line 7"},
    BrokenInput{"RunOfNoMeasurement", "out_runs.csv",
                withLine("out_runs.csv", 3, "vector,100000,5,1,0.000056471,5,5f3c9a1e7b2d4c80"),
                "results/out_runs.csv:3: vector size 100000 with 5 threads is not in "
                "results/out_vector.csv"},
    BrokenInput{"RunsFromAnotherRun", "out_runs.csv",
                withLine("out_runs.csv", 114, "pi,300000,3,3,0.000900000,3,5f3c9a1e7b2d4c80"),
                "results/out_runs.csv:112: the 5 runs of pi size 300000 with 3 threads have "
                "the median 0.000680 s, but results/out_pi.csv:9 says 0.000667 s (are the "
                "files from different runs?)"},
    BrokenInput{"EnvironmentWithoutProcessorCount", "out_environment.txt",
                "start time: 2026-11-02T14:05:09Z\nprocessor model: AMD Ryzen 7\n",
                "results/out_environment.txt: no \"processors available\" line"},
    BrokenInput{"EnvironmentEmpty", "out_environment.txt", "",
                "results/out_environment.txt: no \"processors available\" line"},
    BrokenInput{"ProcessorCountInWords", "out_environment.txt",
                withLine("out_environment.txt", 3, "processors available: eight"),
                "results/out_environment.txt:3: processors available: expected a whole number "
                "of at least 1, found \"eight\""},
    BrokenInput{"NoProcessors", "out_environment.txt",
                withLine("out_environment.txt", 3, "processors available: 0"),
                "results/out_environment.txt:3: processors available: expected a whole number "
                "of at least 1, found \"0\""},
    BrokenInput{"ProcessorCountWithTrailingText", "out_environment.txt",
                withLine("out_environment.txt", 3, "processors available: 8 cores"),
                "results/out_environment.txt:3: processors available: expected a whole number "
                "of at least 1, found \"8 cores\""},
    BrokenInput{"ProcessorCountTwice", "out_environment.txt",
                withLine("out_environment.txt", 5, "processors available: 2"),
                "results/out_environment.txt:5: a second \"processors available\" line (the "
                "first is on line 3)"},
    BrokenInput{"EnvironmentLineWithoutSeparator", "out_environment.txt",
                withLine("out_environment.txt", 4, "processor model AMD Ryzen 7"),
                "results/out_environment.txt:4: expected \"name: value\", found \"processor "
                "model AMD Ryzen 7\""},
    BrokenInput{"EnvironmentCutShort", "out_environment.txt",
                "start time: 2026-11-02T14:05:09Z\nprocessors available: 8",
                "results/out_environment.txt:2: the last line has no line end (the file was "
                "cut short)"}};

class BrokenResultFile : public ::testing::TestWithParam<BrokenInput> {};

// The whole list is compared, not searched, so the test fails on a missing problem, on a different
// wording and on any extra problem that the same fault drags in.
TEST_P(BrokenResultFile, IsTheOneProblemNamedWithItsLine) {
    const BrokenInput& c = GetParam();
    ScratchDirectory scratch;
    prepareBrokenResults(scratch.path(), c);
    EXPECT_EQ(problemsReading(scratch.path()),
              std::vector<std::string>{withNativeSeparators(c.expectedError)});
}

// The case's description becomes the last part of the test name, which lets one case be run alone
// with a filter.
INSTANTIATE_TEST_SUITE_P(Report, BrokenResultFile, ::testing::ValuesIn(brokenInputs),
                         [](const auto& info) { return std::string(info.param.description); });

// A few of the cases through the program itself: each problem on its own line
// of standard error, escaped where the file held control characters, status 2,
// and no summary and no chart.
TEST(BrokenResultFiles, StopTheReportWithStatus2AndNothingPrintedOrDrawn) {
    // Five kinds of fault: a bad row, a header with control characters, a file that is not there,
    // two files that disagree and a file cut short. The names must match descriptions in the
    // table.
    const std::set<std::string> chosen = {"TooFewFields", "ControlCharactersInAHeader",
                                          "MissingFile", "RunsFromAnotherRun",
                                          "EnvironmentCutShort"};
    // Counts the cases really run. A renamed description would otherwise drop out of the loop
    // without a failure.
    std::size_t nbRun = 0;
    for (const BrokenInput& c : brokenInputs) {
        if (chosen.count(c.description) == 0) continue;
        ++nbRun;
        SCOPED_TRACE(c.description);
        ScratchDirectory scratch;
        prepareBrokenResults(scratch.path(), c);
        const ProcessOutcome outcome = runReportIn(scratch.path(), {"results"});
        // Asked before the status, which means something only for a process that ended by itself.
        // ASSERT leaves the whole test, so the remaining cases are not run after it.
        ASSERT_TRUE(outcome.exited) << outcome.err;
        EXPECT_EQ(outcome.exitStatus, 2);
        // Equality on all of standard error, so the program must add no usage, warning or second
        // line to the problem.
        EXPECT_EQ(
            outcome.err,
            storedAsText("omp-speedup-report: " + withNativeSeparators(c.expectedError) + "\n"));
        EXPECT_EQ(outcome.out, "");
        // Looks at the directory itself, since a chart could be left behind although standard
        // output is empty.
        for (const auto& entry : std::filesystem::directory_iterator(scratch / "results")) {
            EXPECT_NE(entry.path().extension(), ".png") << entry.path();
        }
    }
    EXPECT_EQ(nbRun, chosen.size()) << "a chosen case is not in the table";
}

// One fast outlier among a cell's runs: files written with medians shrug it
// off, while files written before them (one serial run per size) are checked
// against the mean they were written with, which it moves.
TEST(Report, ChecksARunsFileAgainstTheFigureItWasWrittenWith) {
    // The same fast run of 0.000010 s is put into both fixtures. The median of five is not moved
    // by it, so the first is accepted. The mean of the second falls by about 0.000009, from the
    // 0.000059 its row gives to 0.000050, and is refused.
    struct Case {
        const char* fixture;
        std::size_t line;  // run 1 of vector size 100000 with 2 threads
        // A whole line in the layout of its fixture: the older one has six fields, without the run
        // id at the end.
        const char* fastRun;
        int exitStatus;
        std::string err;
    };
    const Case cases[] = {
        {"report", 7, "vector,100000,2,1,0.000010000,2,5f3c9a1e7b2d4c80", 0, ""},
        {"report_one_serial_run", 3, "vector,100000,2,1,0.000010000,2", 2,
         "omp-speedup-report: results/out_runs.csv:3: the 5 runs of vector size 100000 with 2 "
         "threads average 0.000050 s, but results/out_vector.csv:2 says 0.000059 s (are the files "
         "from different runs?)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        ScratchDirectory scratch;
        const auto results = scratch / "results";
        copyReportFixture(results, c.fixture);
        writeFile(results / "out_runs.csv", withLine("out_runs.csv", c.line, c.fastRun, c.fixture));
        // An empty directory as PATH keeps gnuplot from being found through it, so the outcome is
        // the same on machines with and without gnuplot. The accepted case still ends with status
        // 0 and an empty standard error.
        std::filesystem::create_directory(scratch / "bin");
        const ProcessOutcome outcome =
            runReportIn(scratch.path(), {"results"}, {{"PATH", (scratch / "bin").string()}});
        EXPECT_EQ(outcome.exitStatus, c.exitStatus);
        // The accepted case expects an empty text, which makes a mere warning about the outlier a
        // failure as well.
        EXPECT_EQ(outcome.err, storedAsText(withNativeSeparators(c.err)));
    }
}

// One problem must not hide the next: the reader goes on after the empty file and names the
// missing one too, vector before pi.
TEST(Report, NamesEveryBrokenFileBeforeGivingUp) {
    ScratchDirectory scratch;
    copyReportFixture(scratch.path());
    writeFile(scratch / "out_vector.csv", "");
    std::filesystem::remove(scratch / "out_pi.csv");
    // Without an argument the program reads its working directory, so the files are named without
    // a directory in front.
    const ProcessOutcome outcome = runReportIn(scratch.path(), {});
    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_EQ(
        outcome.err,
        storedAsText("omp-speedup-report: out_vector.csv:1: empty file, expected the header \"" +
                     vectorHeader +
                     "\"\n"
                     "omp-speedup-report: out_pi.csv: cannot open: No such file or directory\n"));
    // Nothing may be printed for the part that could still be read.
    EXPECT_EQ(outcome.out, "");
}

// A directory that does not exist gets one message of its own instead of a line for each file
// missing from it.
TEST(Report, RefusesAMissingDirectory) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome = runReportIn(scratch.path(), {"nowhere"});
    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_EQ(outcome.err, storedAsText("omp-speedup-report: nowhere: no such directory\n"));
}

// The command line's misuses are told apart in report_command_line_test.cpp;
// here, how the program answers one: the misuse, the usage, status 2. The
// variable's, which the program reads from its environment.
TEST(Report, AMisusedCommandLineIsNamedAboveTheUsage) {
    ScratchDirectory scratch;
    // The files are sound, so only the variable can be the cause of status 2.
    copyReportFixture(scratch.path());
    const ProcessOutcome outcome =
        runReportIn(scratch.path(), {}, {{"SPEEDUP_REPORT_TIME_LIMIT", "soon"}});
    EXPECT_EQ(outcome.exitStatus, 2);
    // rfind with position 0 tests for a prefix. Only the misuse and the first line of the usage
    // are fixed here; the usage may go on below them.
    EXPECT_EQ(outcome.err.rfind(
                  storedAsText("omp-speedup-report: SPEEDUP_REPORT_TIME_LIMIT: expected a number "
                               "of seconds from 1 to 604800, found \"soon\"\n"
                               "usage: omp-speedup-report [--time-limit SECONDS] [DIR]\n"),
                  0),
              0u)
        << outcome.err;
    EXPECT_EQ(outcome.out, "");
}

}  // namespace

namespace {

// The notes of reading DIRECTORY/results, without the scratch directory.
std::vector<std::string> notesReading(const std::filesystem::path& directory,
                                      std::vector<std::string>* problems = nullptr) {
    // Notes and problems come from one reading, so a test that asks for both compares the same
    // result.
    const ReportInputs inputs = readReportInputs(directory / "results");
    const std::string prefix = (directory / "").string();
    // Takes its lines by value because inputs is constant; the copies are shortened and returned.
    const auto trimmed = [&](std::vector<std::string> lines) {
        for (std::string& line : lines)
            for (auto at = line.find(prefix); at != std::string::npos; at = line.find(prefix, at))
                line.erase(at, prefix.size());
        return lines;
    };
    // The problems are handed over only when the caller passes a place for them.
    if (problems != nullptr) *problems = trimmed(inputs.problems);
    return trimmed(inputs.notes);
}

// Compares whole lines, so a note with further words does not count. Other notes in the list do no
// harm.
bool holds(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The fixture's runs file without one benchmark's runs.
void dropRunsOf(const std::filesystem::path& results, const std::string& benchmark) {
    // Works on the lines in memory and rewrites the file at the end.
    std::string kept;
    // The comma belongs to the prefix, so a benchmark whose name merely begins the same keeps its
    // runs. The header starts with another word and is kept.
    for (const auto& line : readLines(results / "out_runs.csv"))
        if (line.rfind(benchmark + ",", 0) != 0) kept += line + "\n";
    writeFile(results / "out_runs.csv", kept);
}

// A run ended before its last benchmark leaves no sign of it in the files
// alone; the study its environment file records says what was planned.
TEST(ReportInputs, SaysWhatTheRecordedStudyPlannedAndWhatWasMeasured) {
    struct Case {
        const char* description;
        // First size, last size and step: 100000:600000:100000 plans six sizes, of which the
        // fixture has measured three.
        const char* sizes;
        bool piMeasured;
        // Given whole, so the counts and the largest size reached are checked along with the
        // opening words.
        std::string note;  // "" when none is due
    };
    const Case cases[] = {
        {"all measured", "100000:300000:100000", true, ""},
        {"pi never started", "100000:300000:100000", false,
         "cut short: results/out_environment.txt planned vector and pi at sizes 100000 to 300000 "
         "(3 sizes); measured: vector at all of them; pi at none"},
        {"sizes never reached", "100000:600000:100000", true,
         "cut short: results/out_environment.txt planned vector and pi at sizes 100000 to 600000 "
         "(6 sizes); measured: vector at 3 of them, up to 300000; pi at 3 of them, up to 300000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        ScratchDirectory scratch;
        const auto results = scratch / "results";
        copyReportFixture(results);
        copyEnvironmentFixture(results);
        // Appends the plan to the copied environment file, which therefore has to be there first.
        // The stream is a temporary and is closed at the end of the statement, before anything
        // reads the file.
        std::ofstream(results / "out_environment.txt", std::ios::app | std::ios::binary)
            << "benchmarks: vector pi\nsizes: " << c.sizes << "\nteams: 2:4\nruns: 5\n";
        // Both traces of pi have to go. Runs that name pi without its file would be a problem, not
        // the note expected here.
        if (!c.piMeasured) {
            std::filesystem::remove(results / "out_pi.csv");
            dropRunsOf(results, "pi");
        }
        std::vector<std::string> problems;
        const auto notes = notesReading(scratch.path(), &problems);
        // A study cut short is still a usable one: it is told in a note and must raise no problem.
        EXPECT_EQ(problems, std::vector<std::string>{});
        // Counts the notes of this kind, so that one given twice, or one given for a complete
        // study, fails even where the text is right.
        std::size_t nbCutShort = 0;
        for (const auto& note : notes) nbCutShort += note.rfind("cut short: ", 0) == 0 ? 1 : 0;
        EXPECT_EQ(nbCutShort, c.note.empty() ? 0u : 1u) << ::testing::PrintToString(notes);
        if (!c.note.empty()) {
            EXPECT_TRUE(holds(notes, withNativeSeparators(c.note)))
                << ::testing::PrintToString(notes);
        }
    }
}

// A file that holds only its header is named beside the other file's rows;
// with no row in either, each is a problem.
TEST(ReportInputs, AHeaderOnlyFileIsNamedBesideTheOthersRows) {
    struct Case {
        const char* description;
        bool vectorRows, piRows;
        std::vector<std::string> notes;
        std::vector<std::string> problems;
    };
    const Case cases[] = {
        {"pi cut off before its first row",
         true,
         false,
         {"not measured: results/out_pi.csv holds only its header: the run ended before its "
          "first row"},
         {}},
        {"vector alone without rows",
         false,
         true,
         {"not measured: results/out_vector.csv holds only its header: the run ended before its "
          "first row"},
         {}},
        {"no row anywhere",
         false,
         false,
         {},
         {"results/out_vector.csv:2: no measurements after the header",
          "results/out_pi.csv:2: no measurements after the header"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        ScratchDirectory scratch;
        const auto results = scratch / "results";
        copyReportFixture(results);
        if (!c.vectorRows) {
            writeFile(results / "out_vector.csv", vectorHeader + "\n");
            // The runs have to go with the rows: a run whose cell is not in the row file is a
            // problem and would spoil the expected list.
            dropRunsOf(results, "vector");
        }
        if (!c.piRows) {
            writeFile(results / "out_pi.csv", piHeader + "\n");
            dropRunsOf(results, "pi");
        }
        std::vector<std::string> problems;
        const auto notes = notesReading(scratch.path(), &problems);
        std::vector<std::string> expectedProblems;
        for (const auto& p : c.problems) expectedProblems.push_back(withNativeSeparators(p));
        // Problems must match in full and in order, while the notes are only looked up below.
        EXPECT_EQ(problems, expectedProblems);
        for (const auto& note : c.notes)
            EXPECT_TRUE(holds(notes, withNativeSeparators(note)))
                << ::testing::PrintToString(notes);
    }
}

}  // namespace

namespace {

// The fixture's vector figures again, as a kernel of one's own named "dot":
// its file in the vector layout, its runs under its name.
void addDotKernel(const std::filesystem::path& results) {
    // Has to happen while out_vector.csv is still there, so a case that removes that file does so
    // after this call.
    std::filesystem::copy_file(results / "out_vector.csv", results / "out_dot.csv");
    std::string runs = readFile(results / "out_runs.csv");
    // The lines are read from the unchanged file while the new ones gather in runs. substr(7)
    // drops "vector,", which turns "vector,100000,2,1" into "dot,100000,2,1".
    for (const std::string& line : readLines(results / "out_runs.csv"))
        if (line.rfind("vector,", 0) == 0) runs += "dot," + line.substr(7) + "\n";
    writeFile(results / "out_runs.csv", runs);
}

}  // namespace

// A kernel is found through the names in the runs file, not by listing the directory. That is why
// a stray out_notes.csv is neither read nor refused, although its name fits the pattern.
TEST(ReportInputs, ReadsTheFileOfAKernelItsRunsNameAndLeavesOtherFilesAlone) {
    ScratchDirectory scratch;
    const std::filesystem::path results = scratch / "results";
    copyReportFixture(results);
    addDotKernel(results);
    // Another program's file of the same shape, named by no run.
    writeFile(results / "out_notes.csv", "not a result file\n");
    const ReportInputs inputs = readReportInputs(results);
    ASSERT_EQ(inputs.problems, std::vector<std::string>{});
    std::vector<std::string> names;
    // The project's own two come first and the kernel after them, which the uses of front() and
    // back() below rely on.
    for (const BenchmarkResults& results : inputs.benchmarks) names.push_back(results.name);
    EXPECT_EQ(names, (std::vector<std::string>{"vector", "pi", "dot"}));
    const BenchmarkResults& dot = inputs.benchmarks.back();
    // Tells a kernel of one's own from the two built-in benchmarks, although dot has the layout
    // and the figures of vector.
    EXPECT_TRUE(dot.ownKernel);
    EXPECT_FALSE(inputs.benchmarks.front().ownKernel);
    EXPECT_EQ(dot.title, "kernel dot");
    // The dot data is a copy of vector's, so equal counts show that rows, team runs and serial
    // runs were all assigned to it and none were lost or mixed.
    EXPECT_EQ(dot.measurements.size(), inputs.benchmarks.front().measurements.size());
    EXPECT_EQ(dot.runs.size(), inputs.benchmarks.front().runs.size());
    EXPECT_EQ(dot.serialRuns.size(), inputs.benchmarks.front().serialRuns.size());
}

TEST(ReportInputs, AKernelsFileInAnotherLayoutIsAProblem) {
    ScratchDirectory scratch;
    const std::filesystem::path results = scratch / "results";
    copyReportFixture(results);
    addDotKernel(results);
    // copy_file fails on a target that exists, so the old file has to be removed first.
    std::filesystem::remove(results / "out_dot.csv");
    std::filesystem::copy_file(results / "out_pi.csv", results / "out_dot.csv");
    const std::vector<std::string> problems = readReportInputs(results).problems;
    // Exactly one problem: the runs of dot, now without readable rows, must not add their own.
    // ASSERT also guards the access to the first element.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("out_dot.csv"), std::string::npos) << problems[0];
}

namespace {

// A directory as one kind of study leaves it, from the fixture: what the kind
// expects, with one file it may lack or must not mix made so.
struct StudyDirectory {
    const char* description;
    // Changes the copied fixture, which starts with the vector, pi and runs files and no
    // environment file. A plain function pointer takes only lambdas that capture nothing.
    void (*prepare)(const std::filesystem::path& results);
    std::vector<std::string> benchmarks;  // read, in order
    // Just the file names, since this table is about which files are faulted and not about the
    // wording.
    std::vector<std::string> problems;    // the files named, in order
};

// Lets GoogleTest show a failing case by its description.
void PrintTo(const StudyDirectory& c, std::ostream* out) { *out << c.description; }

// The runs of out_runs.csv of one benchmark only, under `name`.
void keepRunsOf(const std::filesystem::path& results, const std::string& benchmark,
                const std::string& name) {
    // All lines are in memory before the file is rewritten. at(0) is the header, which is kept
    // whatever the benchmark.
    const auto lines = readLines(results / "out_runs.csv");
    std::string runs = lines.at(0) + "\n";
    for (const std::string& line : lines)
        if (line.rfind(benchmark + ",", 0) == 0)
            runs += name + line.substr(benchmark.size()) + "\n";
    writeFile(results / "out_runs.csv", runs);
}

void withStudy(const std::filesystem::path& results, const std::string& study) {
    // The study text has to be complete lines, each with its newline, because the sizes line
    // follows directly. The copy fails if an environment file is already there, so a case calls
    // this once.
    copyEnvironmentFixture(results);
    std::ofstream(results / "out_environment.txt", std::ios::app)
        << study << "sizes: 100000:300000:100000\nteams: 2:4\nruns: 5\n";
}

// The fixture's vector figures as the only kernel `name` of a study, with no
// file of the project's two.
void kernelAlone(const std::filesystem::path& results, const char* name) {
    // A rename and not a copy: the directory must be left without out_vector.csv, or it would
    // still look like a study of the project's loops.
    std::filesystem::rename(results / "out_vector.csv", results / kernelFileName(name));
    std::filesystem::remove(results / "out_pi.csv");
    keepRunsOf(results, "vector", name);
}

// The cases differ in what tells the reader which benchmarks to expect: the runs file, the
// benchmarks line of the environment file, or neither. A missing file is a problem only if one of
// these names it or if nothing tells.
const std::vector<StudyDirectory> studyDirectories = {
    {"OurLoopsWhole", [](const std::filesystem::path&) {}, {"vector", "pi"}, {}},
    {"OurLoopsLackTheirRunsAndEnvironment",
     [](const std::filesystem::path& results) {
         std::filesystem::remove(results / "out_runs.csv");
     },
     {"vector", "pi"},
     {}},
    {"OurLoopsLackABenchmarkTheRunsLeaveOut",
     [](const std::filesystem::path& results) {
         // The runs left name only vector, so nobody misses out_pi.csv. Without the filtering it
         // would be a problem, as a later case shows.
         std::filesystem::remove(results / "out_pi.csv");
         keepRunsOf(results, "vector", "vector");
     },
     {"vector"},
     {}},
    {"OurLoopsLackABenchmarkTheStudyLeavesOut",
     [](const std::filesystem::path& results) {
         // With the runs file gone too, the benchmarks line is the only thing that says pi was not
         // part of the study.
         std::filesystem::remove(results / "out_pi.csv");
         std::filesystem::remove(results / "out_runs.csv");
         withStudy(results, "benchmarks: vector\n");
     },
     {"vector"},
     {}},
    {"OurLoopsExpectABenchmarkTheRunsShowMeasured",
     [](const std::filesystem::path& results) { std::filesystem::remove(results / "out_pi.csv"); },
     {"vector"},
     {"out_pi.csv"}},
    {"OurLoopsExpectBothWhenNothingTells",
     [](const std::filesystem::path& results) {
         // No file is left to say what was run, so both of the project's benchmarks are expected
         // and both are named.
         std::filesystem::remove(results / "out_vector.csv");
         std::filesystem::remove(results / "out_pi.csv");
         std::filesystem::remove(results / "out_runs.csv");
     },
     {},
     {"out_vector.csv", "out_pi.csv"}},
    {"AKernelsSweepLacksOurLoops",
     [](const std::filesystem::path& results) { kernelAlone(results, "dot"); },
     {"dot"},
     {}},
    {"AKernelNamedByTheStudyAlone",
     [](const std::filesystem::path& results) {
         // kernelAlone rewrites the runs file, so that file can be removed only after the call.
         // The kernel's name is then known from the benchmarks line alone.
         kernelAlone(results, "dot");
         std::filesystem::remove(results / "out_runs.csv");
         withStudy(results, "benchmarks: dot\n");
     },
     {"dot"},
     {}},
    {"ACommandsStudyLacksOurLoops",
     [](const std::filesystem::path& results) {
         // A command's study names its benchmark in the runs and in the environment file, and
         // neither vector nor pi is missed.
         kernelAlone(results, "solver");
         withStudy(results,
                   "benchmarks: solver\ncommand: ./solver\ncommand shell: /bin/sh -c\n");
     },
     {"solver"},
     {}},
    {"AKernelsSweepExpectsOurLoopsItsRunsName",
     [](const std::filesystem::path& results) {
         // The order matters, as the dot file is copied from out_vector.csv. The runs of vector
         // stay in the runs file, so its row file is still expected.
         addDotKernel(results);
         std::filesystem::remove(results / "out_vector.csv");
     },
     {"pi", "dot"},
     {"out_vector.csv"}},
    {"AKernelsFileNamedByNoRunIsNotRead",
     [](const std::filesystem::path& results) {
         // Only the file is added and no run names dot, so it is passed over without a problem.
         std::filesystem::copy_file(results / "out_vector.csv", results / "out_dot.csv");
     },
     {"vector", "pi"},
     {}},
    {"TheLimitsAloneAreNoStudy",
     [](const std::filesystem::path& results) {
         // With the three result files gone only out_limits.csv remains. The problem must name
         // that file instead of the two row files that are absent.
         for (const char* name : {"out_vector.csv", "out_pi.csv", "out_runs.csv"})
             std::filesystem::remove(results / name);
         std::filesystem::copy_file(std::filesystem::path(OMP_SPEEDUP_TEST_DATA) / "limits" /
                                        "out_limits.csv",
                                    results / "out_limits.csv");
     },
     {},
     {"out_limits.csv"}},
    {"AnEnvironmentWithABlockPerRunIsNoRecordOfOurLoops",
     [](const std::filesystem::path& results) {
         // The block is written twice with an empty line between, so its lines, the processor
         // count among them, occur twice. The benchmarks are still read, and the environment file
         // is named once.
         copyEnvironmentFixture(results);
         const std::string block = readFile(results / "out_environment.txt");
         writeFile(results / "out_environment.txt", block + "\n" + block);
     },
     {"vector", "pi"},
     {"out_environment.txt"}},
};

class StudyDirectories : public ::testing::TestWithParam<StudyDirectory> {};

}  // namespace

// What each kind of study expects, may lack and must not mix: the benchmarks
// read and the files named as problems, one problem per file, in order.
TEST_P(StudyDirectories, ReadWhatTheirKindExpects) {
    ScratchDirectory scratch;
    const std::filesystem::path results = scratch / "results";
    copyReportFixture(results);
    // Runs on the finished copy, so each case only has to state how it differs from the fixture.
    GetParam().prepare(results);
    const ReportInputs inputs = readReportInputs(results);
    std::vector<std::string> named;
    // A problem starts with its path up to a colon. The search starts at index 2 to step over the
    // colon of a Windows drive letter, as in "C:\", which would otherwise cut the path after one
    // character.
    for (const std::string& problem : inputs.problems)
        named.push_back(std::filesystem::path(problem.substr(0, problem.find(':', 2)))
                            .filename()
                            .string());
    // Order and count are part of the check: two problems about one file would give its name twice
    // and fail.
    EXPECT_EQ(named, GetParam().problems) << ::testing::PrintToString(inputs.problems);
    std::vector<std::string> names;
    for (const BenchmarkResults& read : inputs.benchmarks) names.push_back(read.name);
    // Checked even where problems are expected, because the files that can be read are still read:
    // a missing out_pi.csv leaves vector in the list.
    EXPECT_EQ(names, GetParam().benchmarks);
}

// The same naming rule holds here: descriptions must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(ReportInputs, StudyDirectories, ::testing::ValuesIn(studyDirectories),
                         [](const auto& info) { return info.param.description; });
