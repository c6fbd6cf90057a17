// The real omp-speedup-report on the files of a rank study, written here as
// a series of omp-speedup-mpi runs would leave them: no MPI needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness/child_process.h"
#include "harness/processor_count.h"
#include "report/charts/benchmark_charts.h"
#include "tests/report_fixture.h"
#include "tests/support/csv_lines.h"
#include "tests/support/platform_expectations.h"
#include "tests/support/scratch_directory.h"

namespace {

const std::string vectorHeader = "ranks,nbThreads,size,executionTime,speedUp,efficacity";
const std::string piHeader = "ranks,nbThreads,nbPas,executionTime,speedUp,efficacity,pi";

// One run per rank count, each over sizes 100000 and 1000000 with teams of 1
// and 2 threads, appended in turn.
const std::string oneRankVector =
    "1,1,100000,0.000061,0.983607,0.983607\n"
    "1,2,100000,0.000035,1.714286,0.857143\n"
    "1,1,1000000,0.000640,0.987500,0.987500\n"
    "1,2,1000000,0.000336,1.880952,0.940476\n";
const std::string twoRanksVector =
    "2,1,100000,0.000033,1.818182,0.909091\n"
    "2,2,100000,0.000030,2.000000,0.500000\n"
    "2,1,1000000,0.000327,1.913779,0.956890\n"
    "2,2,1000000,0.000300,2.086667,0.521667\n";
const std::string oneRankPi =
    "1,1,100000,0.000290,0.996552,0.996552,3.141593\n"
    "1,2,100000,0.000152,1.901316,0.950658,3.141593\n"
    "1,1,1000000,0.002900,0.999655,0.999655,3.141593\n"
    "1,2,1000000,0.001460,1.985616,0.992808,3.141593\n";
const std::string twoRanksPi =
    "2,1,100000,0.000155,1.864516,0.932258,3.141593\n"
    "2,2,100000,0.000110,2.627273,0.656818,3.141593\n"
    "2,1,1000000,0.001480,1.958784,0.979392,3.141593\n"
    "2,2,1000000,0.001150,2.520868,0.630217,3.141593\n";
// The 2-rank run again, into the same files, a little faster.
const std::string twoRanksVectorAgain =
    "2,1,100000,0.000032,1.875000,0.937500\n"
    "2,2,100000,0.000029,2.068966,0.517241\n"
    "2,1,1000000,0.000322,1.944000,0.972000\n"
    "2,2,1000000,0.000298,2.100671,0.525168\n";

void writeFile(const std::filesystem::path& file, const std::string& content) {
    std::ofstream out(file, std::ios::binary);
    out << content;
}

// What the runs of one rank count and then of two leave in `directory`: the
// rank study's files, and an environment with a block per run, which the
// report need not read.
void writeRankStudy(const std::filesystem::path& directory) {
    std::filesystem::create_directories(directory);
    writeFile(directory / "out_mpi_vector.csv",
              vectorHeader + "\n" + oneRankVector + twoRanksVector);
    writeFile(directory / "out_mpi_pi.csv", piHeader + "\n" + oneRankPi + twoRanksPi);
    writeFile(directory / "out_mpi_runs.csv",
              "benchmark,ranks,size,nbThreads,run,seconds,grantedThreads,runId\n"
              "vector,1,100000,0,1,0.000060000,1,5f3c9a1e7b2d4c80\n");
    writeFile(directory / "out_environment.txt",
              "start time: 2026-12-14T09:12:40Z\nprocessors available: 2\nranks: 1\n\n"
              "start time: 2026-12-14T09:13:02Z\nprocessors available: 2\nranks: 2\n");
}

bool haveGnuplot() { return findProgramOnPath("gnuplot").has_value(); }

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::size_t countOf(const std::vector<std::string>& lines, const std::string& part) {
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(),
        [&](const std::string& line) { return line.find(part) != std::string::npos; }));
}

// The lines the figure users want, and a table row of each study.
void expectRankSummary(const std::string& out) {
    const auto lines = splitLines(out);
    for (const char* line : {
             "size 100000: 2 ranks x 1 thread: 1.82, 1 rank x 2 threads: 1.71",
             "size 1000000: 2 ranks x 1 thread: 1.91, 1 rank x 2 threads: 1.88",
             "size 100000: 2 ranks x 1 thread: 1.86, 1 rank x 2 threads: 1.90",
             "size 1000000: 2 ranks x 1 thread: 1.96, 1 rank x 2 threads: 1.99",
             "     ranks    threads      total   speed-up  efficacity",
             "         2          2          4       2.09        0.52",
             "         2          2          4       2.52        0.63",
         }) {
        EXPECT_TRUE(contains(lines, line)) << line << "\nin\n" << out;
    }
    EXPECT_EQ(countOf(lines, "over ranks: "), 2u) << out;
}

class RankStudyAlone : public ::testing::Test {
protected:
    ScratchDirectory scratch;
    std::filesystem::path results = scratch / "results";
    void SetUp() override { writeRankStudy(results); }
};

// Without out_vector.csv, out_pi.csv or out_runs.csv the directory is a rank
// study's, not a study whose files were lost.
TEST_F(RankStudyAlone, IsSummarisedWithoutTheSingleProcessFiles) {
    std::filesystem::create_directory(scratch / "empty-bin");
    const ProcessOutcome outcome =
        runReportIn(scratch.path(), {"results"}, {{"PATH", (scratch / "empty-bin").string()}});
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    expectRankSummary(outcome.out);
    const auto lines = splitLines(outcome.out);
    EXPECT_EQ(countOf(lines, "processors:"), 0u) << outcome.out;
    EXPECT_EQ(countOf(lines, "repeat"), 0u) << outcome.out;
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "charts need gnuplot: sudo apt-get install gnuplot-nox");
    EXPECT_EQ(lines.back(), "page: " + (std::filesystem::path("results") / "index.html").string());
    EXPECT_FALSE(std::filesystem::exists(results / "mpi_vector_speedup.png"));
    // The page holds the study's tables and the record of each of its runs.
    const std::string page = readFile(results / "index.html");
    for (const char* shown : {"id=\"rank-studies\"", "id=\"rank-vector\"", "id=\"rank-pi\"",
                              "data-ranks=\"2\"", "<h4>Run 2</h4>", "2026-12-14T09:13:02Z",
                              "mpi_pi_speedup: not drawn: gnuplot is not installed here"}) {
        EXPECT_NE(page.find(shown), std::string::npos) << shown;
    }
    EXPECT_EQ(page.find("id=\"benchmark-"), std::string::npos);
}

TEST_F(RankStudyAlone, DrawsTheSpeedUpOfEachStudyWithGnuplot) {
    if (!haveGnuplot()) GTEST_SKIP() << "gnuplot is not on PATH";
    const ProcessOutcome outcome = runReportIn(scratch.path(), {"results"});
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    expectRankSummary(outcome.out);
    const auto lines = splitLines(outcome.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2],
              "charts: mpi_vector_speedup.png mpi_vector_speedup.svg mpi_pi_speedup.png "
              "mpi_pi_speedup.svg in results");
    for (const char* chart : {"mpi_vector_speedup", "mpi_pi_speedup"}) {
        const std::string png = readFile(results / (std::string(chart) + ".png"));
        EXPECT_EQ(png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)), 0) << chart;
        const std::string svg = readFile(results / (std::string(chart) + ".svg"));
        EXPECT_NE(svg.find("</svg>"), std::string::npos) << chart;
        EXPECT_NE(svg.find("2 ranks"), std::string::npos) << chart;
    }
}

// A user ran two ranks twice into the same files: the later figures stand,
// and the summary says so once.
TEST_F(RankStudyAlone, TakesTheLaterOfARepeatedRunAndSaysSoOnce) {
    std::ofstream(results / "out_mpi_vector.csv", std::ios::app | std::ios::binary)
        << twoRanksVectorAgain;
    std::filesystem::create_directory(scratch / "empty-bin");
    const ProcessOutcome outcome =
        runReportIn(scratch.path(), {"results"}, {{"PATH", (scratch / "empty-bin").string()}});
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    const auto lines = splitLines(outcome.out);
    EXPECT_TRUE(contains(lines, "size 1000000: 2 ranks x 1 thread: 1.94, 1 rank x 2 threads: 1.88"))
        << outcome.out;
    EXPECT_EQ(countOf(lines, "repeat"), 1u) << outcome.out;
    EXPECT_TRUE(contains(lines,
                         "note: 4 rows repeat an earlier measurement (first on line 10, of line "
                         "6): a rank count run twice into the same files; the last row of each is "
                         "used"))
        << outcome.out;
    EXPECT_TRUE(contains(lines,
                         "vector addition over ranks: results/out_mpi_vector.csv, 8 "
                         "measurements, sizes 100000 to 1000000, 1 to 2 ranks, teams of 1 "
                         "to 2 threads") ||
                contains(lines,
                         "vector addition over ranks: results\\out_mpi_vector.csv, 8 "
                         "measurements, sizes 100000 to 1000000, 1 to 2 ranks, teams of 1 "
                         "to 2 threads"))
        << outcome.out;
}

// A broken rank file stops the report as a broken single-process file does,
// whether or not the single-process files are beside it; and a directory with
// neither is refused as before.
TEST(RankStudyFiles, ABrokenOneIsNamedWithItsLineAndNothingIsReported) {
    struct Case {
        const char* description;
        bool singleProcessFiles;
        const char* file;  // written, or removed when content is empty
        std::string content;
        std::vector<std::string> err;  // with "/" for the platform's separator
    };
    const Case cases[] = {
        {"alone",
         false,
         "out_mpi_pi.csv",
         piHeader + "\n" + oneRankPi + "2,1,100000,0.000155,1.864516,1.864516,3.141593\n",
         {"results/out_mpi_pi.csv:6: field 6 (efficacity): 1.864516 is not the speed-up 1.864516 "
          "over the 2 threads of 2 ranks x 1 thread (0.932258)"}},
        {"beside the single-process files",
         true,
         "out_mpi_vector.csv",
         "nbThreads,size,executionTime,speedUp,efficacity,realEfficacity\n",
         {"results/out_mpi_vector.csv:1: expected the header \"" + vectorHeader +
          "\", found \"nbThreads,size,executionTime,speedUp,efficacity,realEfficacity\""}},
        {"neither",
         false,
         nullptr,
         "",
         {"results/out_vector.csv: cannot open: No such file or directory",
          "results/out_pi.csv: cannot open: No such file or directory"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        ScratchDirectory scratch;
        const auto results = scratch / "results";
        if (c.singleProcessFiles) copyReportFixture(results);
        if (c.file != nullptr) {
            writeRankStudy(results);
            writeFile(results / c.file, c.content);
        } else {
            std::filesystem::create_directories(results);
        }
        const ProcessOutcome outcome = runReportIn(scratch.path(), {"results"});
        ASSERT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.exitStatus, 2);
        std::string expected;
        const std::string separator = (std::filesystem::path("results") / "").string();
        for (std::string line : c.err) {
            line.replace(0, 8, separator);
            expected += "omp-speedup-report: " + line + "\n";
        }
        EXPECT_EQ(outcome.err, storedAsText(expected));
        EXPECT_EQ(outcome.out, "");
        EXPECT_FALSE(std::filesystem::exists(results / "mpi_vector_speedup.png"));
    }
}

// Both kinds of study in one directory: both summaries, and both sets of
// charts. The out_environment.txt both programs write is the single-process
// study's record when it is one block; the rank study's blocks, one per run,
// are no record of it and are set aside.
TEST(RankStudyFiles, BesideTheSingleProcessFilesBothAreReported) {
    struct Case {
        const char* description;
        bool singleProcessEnvironment;
        std::string processorsLine;
        std::size_t nbSetAside;
    };
    const Case cases[] = {
        {"its own environment", true, "processors: 8 (recorded in ", 0},
        {"the rank study's environment", false,
         "processors: " + std::to_string(processorCount()) +
             " (counted on this machine: out_environment.txt is the rank study's)",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        ScratchDirectory scratch;
        const auto results = scratch / "results";
        copyReportFixture(results);
        writeRankStudy(results);
        if (c.singleProcessEnvironment) {
            std::filesystem::remove(results / "out_environment.txt");
            copyEnvironmentFixture(results);
        }
        const ProcessOutcome outcome = runReportIn(scratch.path(), {"results"});
        ASSERT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
        EXPECT_EQ(outcome.err, "");
        expectRankSummary(outcome.out);
        const auto lines = splitLines(outcome.out);
        EXPECT_EQ(countOf(lines, c.processorsLine), 1u) << outcome.out;
        EXPECT_EQ(countOf(lines, "a block per run of the rank study, no record of this run"),
                  c.nbSetAside)
            << outcome.out;
        EXPECT_EQ(countOf(lines, "reading: "), 2u) << outcome.out;
        if (!haveGnuplot()) continue;
        for (const char* chart : {"vector_speedup.png", "pi_time.svg", "mpi_vector_speedup.png",
                                  "mpi_pi_speedup.png"}) {
            EXPECT_TRUE(std::filesystem::exists(results / chart)) << chart;
        }
        ASSERT_GE(lines.size(), 2u);
        EXPECT_NE(lines[lines.size() - 2].find(" mpi_pi_speedup.svg in results"), std::string::npos)
            << outcome.out;
        // One page for both: the benchmarks' sections and the rank study's.
        const std::string page = readFile(results / "index.html");
        for (const char* section : {"id=\"benchmark-vector\"", "id=\"benchmark-pi\"",
                                    "id=\"rank-studies\"", "id=\"chart-mpi_pi_speedup\""}) {
            EXPECT_NE(page.find(section), std::string::npos) << section;
        }
        EXPECT_EQ(page.find("class=\"missing\""), std::string::npos);
    }
}

}  // namespace
