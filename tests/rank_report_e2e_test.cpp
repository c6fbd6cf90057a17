// The real omp-speedup-report on the files of a rank study, written here as
// a series of omp-speedup-mpi runs would leave them: no MPI needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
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

// The report names files as the platform writes paths: results\out_mpi_pi.csv
// on Windows where the cases say results/out_mpi_pi.csv.
std::string withNativeSeparators(std::string text) {
    const std::string written = "results/";
    const std::string native = (std::filesystem::path("results") / "").string();
    for (auto at = text.find(written); at != std::string::npos;
         at = text.find(written, at + native.size()))
        text.replace(at, written.size(), native);
    return text;
}

void writeFile(const std::filesystem::path& file, const std::string& content) {
    std::ofstream out(file, std::ios::binary);
    out << content;
}

const std::string runsHeader = "benchmark,ranks,size,nbThreads,run,seconds,grantedThreads,runId";

// The runs one omp-speedup-mpi run records behind `rows`: per size, three
// serial runs around the time its speed-ups stand on, and three runs of each
// row, the middle one its time. `spread` sets how far the outer two lie from
// it, as a share of it.
std::string runsOf(const char* benchmark, const std::string& rows, const char* runId,
                   double spread = 0.01) {
    std::string runs;
    std::vector<std::string> sizesDone;
    std::istringstream lines(rows);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
        const std::string& size = fields[2];
        const double time = std::stod(fields[3]);
        const auto three = [&](const std::string& ranks, const std::string& threads,
                               double central) {
            const double times[] = {central * (1 - spread), central, central * (1 + spread)};
            for (int run = 1; run <= 3; ++run) {
                char seconds[32];
                std::snprintf(seconds, sizeof seconds, "%.9f", times[run - 1]);
                runs += std::string(benchmark) + "," + ranks + "," + size + "," + threads + "," +
                        std::to_string(run) + "," + seconds + "," +
                        (threads == "0" ? "1" : threads) + "," + runId + "\n";
            }
        };
        if (std::find(sizesDone.begin(), sizesDone.end(), size) == sizesDone.end()) {
            sizesDone.push_back(size);
            three("1", "0", time * std::stod(fields[4]));
        }
        three(fields[0], fields[1], time);
    }
    return runs;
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
              runsHeader + "\n" + runsOf("vector", oneRankVector, "r1") +
                  runsOf("pi", oneRankPi, "r1") + runsOf("vector", twoRanksVector, "r2") +
                  runsOf("pi", twoRanksPi, "r2"));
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
             "     ranks    threads      total             speed-up           efficacity",
             "         2          2          4    2.09 [2.04, 2.13]    0.52 [0.51, 0.53]",
             "         2          2          4    2.52 [2.47, 2.57]    0.63 [0.62, 0.64]",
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
    std::ofstream(results / "out_mpi_runs.csv", std::ios::app | std::ios::binary)
        << runsOf("vector", twoRanksVectorAgain, "r3");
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
                         "6): measured again by a revisit at the end of the study, or a rank "
                         "count run twice into the same files; the last row of each is used"))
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
        // The file is there: set aside, not missing.
        EXPECT_EQ(outcome.out.find("no out_environment.txt"), std::string::npos) << outcome.out;
        EXPECT_EQ(countOf(lines, "out_environment.txt set aside (the rank study's)"), c.nbSetAside)
            << outcome.out;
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

namespace {

// Files a rank study did not write this time, or wrote no row into, are left
// out with a note when another file holds this study's rows, and refused when
// none does.
TEST(RankStudyFiles, StaleAndHeaderOnlyFilesAreNamedAndLeftOut) {
    struct Case {
        const char* description;
        std::string vector;  // the content of out_mpi_vector.csv
        std::string pi;
        std::string runs;
        int status;
        std::vector<std::string> lines;  // of standard output, or of error when refused
        std::vector<std::string> absent;
    };
    const std::string bothRuns =
        runsHeader + "\n" + runsOf("vector", oneRankVector, "r1") + runsOf("pi", oneRankPi, "r1");
    const Case cases[] = {
        // A later study of pi alone rewrote the runs: the vector rows are an
        // earlier study's.
        {"an earlier study's vector file",
         vectorHeader + "\n" + oneRankVector + twoRanksVector,
         piHeader + "\n" + oneRankPi,
         runsHeader + "\n" + runsOf("pi", oneRankPi, "r1"),
         0,
         {"set aside: results/out_mpi_vector.csv: results/out_mpi_runs.csv holds no runs of it, "
          "so an earlier study wrote it",
          "pi by the midpoint rule over ranks: results/out_mpi_pi.csv, 4 measurements, sizes "
          "100000 to 1000000, 1 rank, teams of 1 to 2 threads"},
         {"vector addition over ranks: "}},
        // Killed during its vector part: pi holds its header only.
        {"a study killed before its first pi row",
         vectorHeader + "\n" + oneRankVector,
         piHeader + "\n",
         runsHeader + "\n" + runsOf("vector", oneRankVector, "r1"),
         0,
         {"not measured: results/out_mpi_pi.csv holds only its header: the study ended before "
          "its first row",
          "vector addition over ranks: results/out_mpi_vector.csv, 4 measurements, sizes "
          "100000 to 1000000, 1 rank, teams of 1 to 2 threads",
          "spread: 3 runs per measurement from results/out_mpi_runs.csv; rows are their "
          "medians"},
         {"pi by the midpoint rule over ranks: "}},
        {"no row in either file",
         vectorHeader + "\n",
         piHeader + "\n",
         runsHeader + "\n",
         2,
         {"omp-speedup-report: results/out_mpi_vector.csv:2: no measurements after the header",
          "omp-speedup-report: results/out_mpi_pi.csv:2: no measurements after the header"},
         {}},
        {"an earlier study's file beside one without rows",
         vectorHeader + "\n" + oneRankVector,
         piHeader + "\n",
         runsHeader + "\n",
         2,
         {"omp-speedup-report: results/out_mpi_pi.csv:2: no measurements after the header",
          "omp-speedup-report: results/out_mpi_vector.csv: not summarised: "
          "results/out_mpi_runs.csv holds no runs of it, so an earlier study wrote it"},
         {}},
        // Without a runs file nothing tells an earlier study's rows apart.
        {"no runs file",
         vectorHeader + "\n" + oneRankVector,
         piHeader + "\n" + oneRankPi,
         "",
         0,
         {"spread: not shown (no out_mpi_runs.csv)"},
         {"set aside", "not measured"}},
        {"both files of this study",
         vectorHeader + "\n" + oneRankVector,
         piHeader + "\n" + oneRankPi,
         bothRuns,
         0,
         {"spread: 3 runs per measurement from results/out_mpi_runs.csv; rows are their medians"},
         {"set aside", "not measured", "disturbed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        ScratchDirectory scratch;
        const auto results = scratch / "results";
        writeRankStudy(results);
        writeFile(results / "out_mpi_vector.csv", c.vector);
        writeFile(results / "out_mpi_pi.csv", c.pi);
        if (c.runs.empty()) {
            std::filesystem::remove(results / "out_mpi_runs.csv");
        } else {
            writeFile(results / "out_mpi_runs.csv", c.runs);
        }
        std::filesystem::create_directory(scratch / "empty-bin");
        const ProcessOutcome outcome =
            runReportIn(scratch.path(), {"results"}, {{"PATH", (scratch / "empty-bin").string()}});
        EXPECT_EQ(outcome.exitStatus, c.status) << outcome.err;
        const std::string& text = c.status == 0 ? outcome.out : outcome.err;
        const auto lines = splitLines(text);
        if (c.status != 0) {
            std::vector<std::string> expected;
            for (const auto& line : c.lines) expected.push_back(withNativeSeparators(line));
            EXPECT_EQ(lines, expected);
            EXPECT_EQ(outcome.out, "");
            continue;
        }
        EXPECT_EQ(outcome.err, "");
        for (const auto& line : c.lines)
            EXPECT_TRUE(contains(lines, withNativeSeparators(line))) << line << "\nin\n" << text;
        for (const auto& part : c.absent)
            EXPECT_EQ(countOf(lines, part), 0u) << part << "\n" << text;
    }
}

// Two of the three runs of the 2-rank cells far from their median: those rows
// are marked and said why, and a comparison standing on them says so.
TEST(RankStudyFiles, RowsWhoseRunsAreDisturbedAreMarkedAndSaidWhy) {
    ScratchDirectory scratch;
    const auto results = scratch / "results";
    writeRankStudy(results);
    writeFile(results / "out_mpi_runs.csv",
              runsHeader + "\n" + runsOf("vector", oneRankVector, "r1") +
                  runsOf("pi", oneRankPi, "r1") + runsOf("vector", twoRanksVector, "r2", 0.5) +
                  runsOf("pi", twoRanksPi, "r2"));
    std::filesystem::create_directory(scratch / "empty-bin");
    const ProcessOutcome outcome =
        runReportIn(scratch.path(), {"results"}, {{"PATH", (scratch / "empty-bin").string()}});
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    const auto lines = splitLines(outcome.out);
    for (const std::string& line : {
             std::string("         2          1          2    1.82 [0.61, 5.45]    0.91 [0.30, "
                         "2.73]  disturbed"),
             std::string("size 100000: 2 ranks x 1 thread: disturbed: 2 of the 3 runs of 2 ranks "
                         "x 1 thread are more than 25% from their median: run again"),
             std::string("size 100000: 2 ranks x 2 threads: disturbed: 2 of the 3 runs of 2 "
                         "ranks x 2 threads are more than 25% from their median: run again"),
             std::string("size 100000: 2 ranks x 1 thread: 1.82, 1 rank x 2 threads: 1.71 "
                         "(disturbed: run again)"),
             std::string(
                 "         1          2          2    1.71 [1.68, 1.75]    0.86 [0.84, 0.87]"),
         })
        EXPECT_TRUE(contains(lines, line)) << line << "\nin\n" << outcome.out;
    // pi's runs are steady: nothing of it is marked.
    const auto piAt = outcome.out.find("pi by the midpoint rule over ranks");
    ASSERT_NE(piAt, std::string::npos);
    EXPECT_EQ(outcome.out.find("disturbed", piAt), std::string::npos) << outcome.out;
}

}  // namespace
