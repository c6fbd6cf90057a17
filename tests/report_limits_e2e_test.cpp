// The report's words on the limits, for fixture directories with and without
// out_limits.csv.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/report_fixture.h"
#include "tests/support/csv_lines.h"
#include "tests/support/scratch_directory.h"

namespace {

// Runs the report as a separate process on throwaway fixture directories and checks its exit
// status, output and error text for what it says about limits. Tests build a scratch directory,
// put a whole, shortened, broken or absent limits file in it, run the report, then split the
// captured text into lines. The directory must be complete before the run, since the files in it
// are what the cases vary. Lines are matched whole, so wording, spacing and rounding all count;
// the last test skips the shared setup because it needs a directory without study results.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The fixture's runs and rows, its environment file (8 processors, a 512 KiB
// L2 per core), and tests/data/limits/out_limits.csv when asked for.
void prepare(const std::filesystem::path& directory, bool withLimits) {
    // The fixture copy comes first: create_directory below makes only the last path component, so
    // its parent must already exist.
    copyReportFixture(directory);
    copyEnvironmentFixture(directory);
    if (withLimits) {
        // copy_file throws if the target already exists, so this works only while the report
        // fixture brings no out_limits.csv of its own. The tests that ask for no limits file
        // depend on that too.
        std::filesystem::copy_file(
            std::filesystem::path(OMP_SPEEDUP_TEST_DATA) / "limits" / "out_limits.csv",
            directory / "out_limits.csv");
    }
    std::filesystem::create_directory(directory / "bin");
}

// PATH points at the empty bin directory that prepare makes, so a lookup through PATH finds no
// program, whatever the host has installed. Call prepare first.
ProcessOutcome reportWithoutCharts(const std::filesystem::path& directory) {
    return runReportIn(directory, {}, {{"PATH", (directory / "bin").string()}});
}

TEST(ReportLimits, NamesTheLimitOfEachBestTeamFromTheMeasuredLimits) {
    ScratchDirectory scratch;
    prepare(scratch.path(), true);
    const ProcessOutcome outcome = reportWithoutCharts(scratch.path());
    // ASSERT stops here on a failed run and prints its error text, instead of reporting every
    // expected line as missing.
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    const auto lines = splitLines(outcome.out);
    // For the first vector row, 20 of 59 µs is 34%. A speed-up of 0.68 over 59 µs means about 40
    // µs of serial time; halved between 2 threads and with 20 µs added, that gives 40 / 40 = 1.00.
    // With 3 threads on 8 processors, ceil(3/8) is 1, so the ideal is 3.00.
    const std::vector<std::string> expected{
        "limits: fork/join and bandwidth measured in out_limits.csv",
        // The vector teams of 2 lose 20 µs of 59 to 150 µs to forming the team.
        "    100000  fork/join: a region of 2 threads costs 20.0 µs, 34% of the parallel time "
        "(the ideal p/ceil(p/P) 2.00 with it: 1.00)",
        "    300000  fork/join: a region of 2 threads costs 20.0 µs, 13% of the parallel time "
        "(the ideal p/ceil(p/P) 2.00 with it: 1.50)",
        // Pi's teams of 3 spend 10 µs of 261 to 667 µs on it.
        "    100000  processors: 1.53 against the ideal p/ceil(p/P) 3.00 of 3 threads on 8 processors",
        "    300000  processors: 1.80 against the ideal p/ceil(p/P) 3.00 of 3 threads on 8 processors",
    };
    for (const std::string& line : expected) EXPECT_TRUE(contains(lines, line)) << line;
    // One heading for the vector results and one for pi; a repeated or dropped section would pass
    // the line checks above but change this count.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "limit of the best team:"), 2);
}

TEST(ReportLimits, WithoutTheLimitsFileSaysWhatItCouldNotMeasure) {
    ScratchDirectory scratch;
    prepare(scratch.path(), false);
    const ProcessOutcome outcome = reportWithoutCharts(scratch.path());
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    const auto lines = splitLines(outcome.out);
    EXPECT_TRUE(contains(lines,
                         "limits: fork/join and bandwidth not measured (no out_limits.csv: "
                         "omp-speedup-limits writes it); processors, caches and spread only"))
        << outcome.out;
    // The same vector row is put down to fork/join when the limits file is present. Without that
    // measurement the verdict falls back to processors, against 2 / ceil(2/8) = 2.00.
    EXPECT_TRUE(contains(lines,
                         "    100000  processors: 0.68 against the ideal p/ceil(p/P) 2.00 of 2 threads "
                         "on 8 processors"))
        << outcome.out;
}

// A probe cut short leaves the later limits out of its file: the summary
// names those it holds and those it does not.
TEST(ReportLimits, NamesTheLimitsAProbeCutShortMeasured) {
    struct Case {
        std::size_t nbLines;  // of the fixture's 15
        std::string line;
    };
    // The cuts fall at different stages: 1 line leaves no measurement at all, 5 reach the
    // fork/join loop figures, and 11 add those with a reduction but stop before bandwidth.
    const Case cases[] = {
        {1,
         "limits: fork/join and bandwidth not measured (out_limits.csv holds none: the probe was "
         "cut short); processors, caches and spread only"},
        {5,
         "limits: measured in out_limits.csv: fork/join of a loop; not measured (the probe was "
         "cut short): fork/join with a reduction, bandwidth"},
        {11,
         "limits: measured in out_limits.csv: fork/join of a loop, fork/join with a reduction; "
         "not measured (the probe was cut short): bandwidth"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nbLines);
        ScratchDirectory scratch;
        prepare(scratch.path(), false);
        const auto fixture =
            readLines(std::filesystem::path(OMP_SPEEDUP_TEST_DATA) / "limits" / "out_limits.csv");
        std::string kept;
        // The index is unchecked, so nbLines must not exceed the number of lines in the fixture.
        // Each kept line gets its newline back, so the cut falls between rows, never inside one.
        for (std::size_t i = 0; i < c.nbLines; ++i) kept += fixture[i] + "\n";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the report reads it.
        std::ofstream(scratch / "out_limits.csv", std::ios::binary) << kept;
        const ProcessOutcome outcome = reportWithoutCharts(scratch.path());
        ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
        EXPECT_TRUE(contains(splitLines(outcome.out), c.line)) << outcome.out;
    }
}

TEST(ReportLimits, ABrokenLimitsFileIsAnInputError) {
    ScratchDirectory scratch;
    prepare(scratch.path(), false);
    // The rest of the directory is valid, so the word "fast" in the numeric median column is the
    // only cause of failure. It stands in the fourth field of the second line, the position the
    // message must give.
    std::ofstream(scratch / "out_limits.csv", std::ios::binary)
        << "quantity,nbThreads,size,median,lowest,highest,unit,grantedThreads\n"
           "forkJoinLoop,2,0,fast,1.000,2.000,us,2\n";
    const ProcessOutcome outcome = reportWithoutCharts(scratch.path());
    EXPECT_EQ(outcome.exitStatus, 2);
    // Nothing may reach standard output, even though the study results beside the broken file are
    // readable.
    EXPECT_EQ(outcome.out, "");
    const auto lines = splitLines(outcome.err);
    ASSERT_EQ(lines.size(), 1u) << outcome.err;
    // rfind with position 0 tests for a prefix, so the wording after the field name is left free.
    EXPECT_EQ(lines[0].rfind("omp-speedup-report: out_limits.csv:2: field 4 (median)", 0), 0u)
        << lines[0];
}

// A figure no run can measure is refused before anything is judged; the
// largest one the report accepts is judged, and named disturbed.
TEST(ReportLimits, AnImpossibleFigureIsRefusedNeverLabelled) {
    struct Case {
        const char* speedUp;  // of pi's team of 3 at 300000 steps: at most 64 x 3
        int status;
    };
    // The bound is inclusive: 64 x 3 = 192 passes, and one more unit in the sixth decimal is
    // refused with status 2.
    for (const Case c : {Case{"192.000000", 0}, Case{"192.000001", 2}}) {
        SCOPED_TRACE(c.speedUp);
        ScratchDirectory scratch;
        prepare(scratch.path(), true);
        std::string pi;
        // The file is rebuilt in memory and written back afterwards, since opening it for writing
        // truncates it. Only the row starting with "3,300000," changes; the parentheses make the
        // newline apply to both branches.
        for (const auto& line : readLines(scratch / "out_pi.csv")) {
            pi += (line.rfind("3,300000,", 0) == 0 ? "3,300000,0.000667," + std::string(c.speedUp) +
                                                         ",0.600000,0.450000,3.141593"
                                                   : line) +
                  "\n";
        }
        std::ofstream(scratch / "out_pi.csv", std::ios::binary) << pi;
        const ProcessOutcome outcome = reportWithoutCharts(scratch.path());
        EXPECT_EQ(outcome.exitStatus, c.status) << outcome.err;
        const bool labelled = outcome.out.find(
                                  "    300000  disturbed: 192.00 is above the ideal p/ceil(p/P) "
                                  "3.00; pi keeps its work in registers, so no cache "
                                  "explains it: run again") != std::string::npos;
        // Checked in both directions: the accepted figure must carry the label and the refused one
        // must not.
        EXPECT_EQ(labelled, c.status == 0) << outcome.out;
        // The full sentence could be absent merely because its wording differed, so a refused
        // figure is also checked for the bare word.
        if (c.status != 0) {
            EXPECT_EQ(outcome.out.find("disturbed"), std::string::npos);
        }
    }
}

}  // namespace

namespace {

// out_limits.csv alone, or beside its environment file: the report says what
// it needs, in one line, rather than naming files the probe never writes.
TEST(ReportLimits, AloneTheLimitsFileIsNoStudyAndTheReportSaysWhatItNeeds) {
    // Each pass gets a fresh scratch directory, so the environment file of one cannot affect the
    // other. Both must give the same message, which shows that an environment file does not count
    // as a study.
    for (const bool withEnvironment : {false, true}) {
        SCOPED_TRACE(withEnvironment ? "beside out_environment.txt" : "alone");
        ScratchDirectory scratch;
        const auto results = scratch / "results";
        std::filesystem::create_directory(results);
        std::filesystem::copy_file(
            std::filesystem::path(OMP_SPEEDUP_TEST_DATA) / "limits" / "out_limits.csv",
            results / "out_limits.csv");
        if (withEnvironment) copyEnvironmentFixture(results);
        // The report runs from the parent directory with a relative argument, so the message is
        // expected to name "results" rather than the absolute scratch path.
        const ProcessOutcome outcome = runReportIn(scratch.path(), {"results"});
        EXPECT_EQ(outcome.exitStatus, 2);
        EXPECT_EQ(outcome.out, "");
        // Comparing the whole vector also proves that the error is exactly one line. The path is
        // built with std::filesystem so that its separator matches the platform's.
        EXPECT_EQ(splitLines(outcome.err),
                  std::vector<std::string>{
                      "omp-speedup-report: " +
                      (std::filesystem::path("results") / "out_limits.csv").string() +
                      ": the limits are summarised beside a study's results, and results holds "
                      "none: run omp-speedup, omp-speedup-sweep or omp-speedup-mpi there (they "
                      "write out_vector.csv, out_pi.csv or out_mpi_vector.csv and "
                      "out_mpi_pi.csv)"});
    }
}

}  // namespace
