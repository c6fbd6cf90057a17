// The real omp-speedup-report on copies of tests/data/report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness/child_process.h"
#include "harness/directory_lock.h"
#include "harness/processor_count.h"
#include "report/analysis/speedup_analysis.h"
#include "report/charts/benchmark_charts.h"
#include "tests/report_fixture.h"
#include "tests/support/csv_lines.h"
#include "tests/support/platform_expectations.h"
#include "tests/support/scratch_directory.h"

namespace {

const char* const chartFiles[] = {"vector_speedup", "vector_efficiency", "vector_time",
                                  "pi_speedup",     "pi_efficiency",     "pi_time"};

struct PngSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Width and height from the IHDR chunk, which a PNG must start with.
PngSize pngSize(const std::filesystem::path& file) {
    const std::string bytes = readFile(file);
    const std::string signature("\x89PNG\r\n\x1a\n", 8);
    if (bytes.size() < 24 || bytes.compare(0, 8, signature) != 0 ||
        bytes.compare(12, 4, "IHDR") != 0) {
        return {};
    }
    auto bigEndian = [&bytes](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    return {bigEndian(16), bigEndian(20)};
}

bool haveGnuplot() { return findProgramOnPath("gnuplot").has_value(); }

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string team(int nbThreads, int nbProcessors) {
    return std::to_string(nbThreads) + (isOversubscribed(nbThreads, nbProcessors) ? "*" : " ");
}

// A summary row as the report lays it out, its team marked against the
// processors of the machine that ran the test unless told otherwise. Its
// speed-up against the ideal follows from the rest: p / ceil(p / P) where the
// record says the threads were bound, min(p, P) where nothing says so.
std::string summaryRow(const char* size, const char* serial, const char* best, int threads,
                       const char* efficiency, const char* atTwo, const char* atBest,
                       int nbProcessors = processorCount(), bool bound = false) {
    const double ideal = bound ? threads / std::ceil(static_cast<double>(threads) / nbProcessors)
                               : std::min(threads, nbProcessors);
    char againstIdeal[32];
    std::snprintf(againstIdeal, sizeof againstIdeal, "%.2f", std::atof(best) / ideal);
    char text[256];
    std::snprintf(text, sizeof text, "%10s %10s %8s %8s %11s %9s %10s %10s", size, serial, best,
                  team(threads, nbProcessors).c_str(), efficiency, againstIdeal, atTwo, atBest);
    return text;
}

void expectFixtureSummary(const std::string& out, bool withIntervals = true) {
    const auto lines = splitLines(out);
    const int processors = processorCount();
    EXPECT_TRUE(contains(lines, "processors: " + std::to_string(processors) +
                                    " (counted on this machine: no out_environment.txt); teams "
                                    "of more than " +
                                    std::to_string(processors) +
                                    " threads are oversubscribed (marked *)"))
        << out;
    // Serial time from the serial run; best speed-up and its team; efficiency;
    // Karp-Flatt at p = 2 and at the best team.
    EXPECT_TRUE(contains(lines, summaryRow("100000", "0.040", "0.68", 2, "0.34", "1.94", "1.94")))
        << out;
    EXPECT_TRUE(contains(lines, summaryRow("300000", "0.120", "0.80", 2, "0.40", "1.50", "1.50")))
        << out;
    EXPECT_TRUE(contains(lines, summaryRow("100000", "0.400", "1.53", 3, "0.51", "0.47", "0.48")))
        << out;
    EXPECT_TRUE(contains(lines, summaryRow("300000", "1.200", "1.80", 3, "0.60", "0.25", "0.33")))
        << out;
    // Five runs leave the fixture's intervals wider than the +-15% a study
    // settles to: no figure of it is quoted. Means over one serial run give
    // no interval to judge, and the reading takes them at their word.
    if (withIntervals) {
        EXPECT_EQ(std::count(lines.begin(), lines.end(),
                             "reading: No figure can be quoted: every measurement is set aside (9 "
                             "unsettled): run again."),
                  2)
            << out;
    } else {
        EXPECT_TRUE(contains(lines,
                             "reading: No team beat the serial run at any size (best: 0.80x with 2 "
                             "threads, at size 300000): forming and joining a team costs more "
                             "than it saves at these sizes."))
            << out;
    }
    EXPECT_TRUE(contains(lines,
                         "note: the OpenMP run time formed a smaller team than requested in 1 of "
                         "the 9 measurements (first at size 300000: 4 threads requested, 3 "
                         "formed)"))
        << out;
}

void expectCharts(const std::filesystem::path& directory) {
    for (const char* chart : chartFiles) {
        const auto png = directory / (std::string(chart) + ".png");
        const PngSize size = pngSize(png);
        EXPECT_EQ(size.width, static_cast<std::uint32_t>(chartWidth)) << png;
        EXPECT_EQ(size.height, static_cast<std::uint32_t>(chartHeight)) << png;
        const std::string svg = readFile(directory / (std::string(chart) + ".svg"));
        EXPECT_NE(svg.find("<svg"), std::string::npos) << chart;
        EXPECT_NE(svg.find("</svg>"), std::string::npos) << chart;
    }
}

TEST(ReportCharts, DrawsEveryChartAndSummarisesTheFixture) {
    if (!haveGnuplot()) GTEST_SKIP() << "gnuplot is not on PATH";
    ScratchDirectory scratch;
    const auto results = scratch / "results";
    copyReportFixture(results);
    const ProcessOutcome outcome = runReportIn(scratch.path(), {"results"});
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    expectFixtureSummary(outcome.out);
    expectCharts(results);
    const auto lines = splitLines(outcome.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].rfind("charts: vector_speedup.png", 0), 0u) << outcome.out;
    EXPECT_EQ(lines.back(), "page: " + (std::filesystem::path("results") / "index.html").string());
}

// The charts are drawn in a temporary directory and moved in: gnuplot reads
// and writes its files there. Quotes, blanks, backquotes and @ in that path or
// in DIR must neither break nor inject into the script, and nothing may be
// left behind.
TEST(ReportCharts, HostilePathsAreQuotedAndTemporariesRemoved) {
    if (!haveGnuplot()) GTEST_SKIP() << "gnuplot is not on PATH";
    ScratchDirectory scratch;
    const std::string hostile = "it's a \"dir\" `touch injected` @GPVAL_PWD $HOME;x";
    const auto temporary = scratch / ("tmp " + hostile);
    const auto results = scratch / ("results " + hostile);
    std::filesystem::create_directories(temporary);
    copyReportFixture(results);
    const ProcessOutcome outcome =
        runReportIn(scratch.path(), {results.string()}, {{"TMPDIR", temporary.string()}});
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    expectCharts(results);
    EXPECT_TRUE(std::filesystem::is_empty(temporary));
    EXPECT_FALSE(std::filesystem::exists(scratch / "injected"));
    EXPECT_FALSE(std::filesystem::exists(results / "injected"));
}

TEST(ReportCharts, WithoutGnuplotTheSummaryStillComesWithAHint) {
    ScratchDirectory scratch;
    copyReportFixture(scratch.path());
    std::filesystem::create_directory(scratch / "empty-bin");
    const ProcessOutcome outcome =
        runReportIn(scratch.path(), {}, {{"PATH", (scratch / "empty-bin").string()}});
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.err, "");
    expectFixtureSummary(outcome.out);
    const auto lines = splitLines(outcome.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "charts need gnuplot: sudo apt-get install gnuplot-nox");
    EXPECT_EQ(lines.back(), "page: " + (std::filesystem::path(".") / "index.html").string());
    EXPECT_FALSE(std::filesystem::exists(scratch / "pi_speedup.png"));
    // The page holds everything else, and says why the charts are missing.
    const std::string page = readFile(scratch / "index.html");
    EXPECT_NE(page.find("No chart is drawn: gnuplot is not installed here"), std::string::npos);
    EXPECT_NE(page.find("id=\"benchmark-pi\""), std::string::npos);
    EXPECT_EQ(page.find("<svg"), std::string::npos);
}

// As in `omp-speedup-report | head -1`, with the reader gone before the
// summary: one line and a failure, not a silent death by signal.
TEST(ReportOutput, AStandardOutputPipeWithoutAReaderIsAFailure) {
    ScratchDirectory scratch;
    copyReportFixture(scratch.path());
    std::filesystem::create_directory(scratch / "empty-bin");
    const ProcessOutcome outcome =
        runProcess(ProcessSpec{OMP_SPEEDUP_REPORT_EXE,
                               {},
                               scratch.path(),
                               {{"PATH", (scratch / "empty-bin").string()}},
                               {}},
                   std::chrono::minutes(1), StandardOutput::closedPipe);
    ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    EXPECT_EQ(outcome.exitStatus, 1);
    const auto lines = splitLines(outcome.err);
    ASSERT_EQ(lines.size(), 1u) << outcome.err;
    EXPECT_EQ(lines[0].rfind("omp-speedup-report: cannot write standard output: ", 0), 0u)
        << lines[0];
}

std::vector<std::string> entriesOf(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A run holds its directory while it writes there: the report must neither
// read its files half written nor replace charts under it.
TEST(ReportInput, ADirectoryARunIsWritingIsLeftAlone) {
    ScratchDirectory scratch;
    copyReportFixture(scratch.path());
    const DirectoryLock run(scratch.path());
    ASSERT_EQ(run.outcome(), DirectoryLock::Outcome::held) << run.reason();
    const auto entriesBefore = entriesOf(scratch.path());
    const ProcessOutcome outcome = runReportIn(scratch.path(), {});
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(entriesOf(scratch.path()), entriesBefore);
    EXPECT_EQ(
        splitLines(outcome.err),
        std::vector<std::string>{
            "omp-speedup-report: .: a run is writing its results there; report when it ends"});
}

TEST(ReportCharts, AFailingGnuplotIsAnErrorAndKeepsTheOldCharts) {
    if (!scriptsRunAsPrograms()) GTEST_SKIP() << "the fake gnuplot is a shell script";
    ScratchDirectory scratch;
    copyReportFixture(scratch.path());
    const auto bin = scratch / "bin";
    std::filesystem::create_directory(bin);
    {
        std::ofstream fake(bin / "gnuplot");
        fake << "#!/bin/sh\necho \"line 7: unknown terminal\" >&2\nexit 3\n";
    }
    std::filesystem::permissions(bin / "gnuplot", std::filesystem::perms::owner_all);
    {
        std::ofstream old(scratch / "pi_speedup.png");
        old << "the previous chart";
    }
    const ProcessOutcome outcome = runReportIn(scratch.path(), {}, {{"PATH", bin.string()}});
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.err, "omp-speedup-report: " + (bin / "gnuplot").string() +
                               " failed with exit status 3, saying:\nline 7: unknown terminal\n");
    expectFixtureSummary(outcome.out);
    EXPECT_EQ(readFile(scratch / "pi_speedup.png"), "the previous chart");
    EXPECT_FALSE(std::filesystem::exists(scratch / "vector_speedup.png"));
    // The page is one of the set: without its charts it is not written.
    EXPECT_FALSE(std::filesystem::exists(scratch / "index.html"));
}

// A results directory written before medians (one serial run per size, rows
// the means of their runs) reads as it was written: the same figures, the
// same summary, and the spread line says which statistic the rows stand on.
TEST(ReportInput, BothKindsOfRunsFileGiveTheSameSummaryAndNameTheirStatistic) {
    struct Case {
        const char* fixture;
        const char* spreadLine;
    };
    const Case cases[] = {
        {"report", "spread: 5 runs per measurement from out_runs.csv; rows are their medians"},
        {"report_one_serial_run",
         "spread: 5 runs per measurement from out_runs.csv; rows are their means, over one serial "
         "run per size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        ScratchDirectory scratch;
        copyReportFixture(scratch.path(), c.fixture);
        std::filesystem::create_directory(scratch / "bin");
        const ProcessOutcome outcome =
            runReportIn(scratch.path(), {}, {{"PATH", (scratch / "bin").string()}});
        EXPECT_EQ(outcome.exitStatus, 0);
        EXPECT_EQ(outcome.err, "");
        expectFixtureSummary(outcome.out, std::string(c.fixture) == "report");
        const auto lines = splitLines(outcome.out);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), c.spreadLine), 2) << outcome.out;
    }
}

TEST(ReportInput, CrlfLineEndsReadTheSameAsLf) {
    ScratchDirectory lf;
    ScratchDirectory crlf;
    copyReportFixture(lf.path());
    copyEnvironmentFixture(lf.path());
    for (const char* name :
         {"out_vector.csv", "out_pi.csv", "out_runs.csv", "out_environment.txt"}) {
        std::string content;
        for (const auto& line : readLines(lf / name)) content += line + "\r\n";
        std::ofstream(crlf / name, std::ios::binary) << content;
    }
    std::filesystem::create_directory(lf / "bin");
    const std::pair<std::string, std::string> noGnuplot{"PATH", (lf / "bin").string()};
    const ProcessOutcome fromLf = runReportIn(lf.path(), {}, {noGnuplot});
    const ProcessOutcome fromCrlf = runReportIn(crlf.path(), {}, {noGnuplot});
    EXPECT_EQ(fromCrlf.exitStatus, 0) << fromCrlf.err;
    EXPECT_EQ(fromCrlf.err, "");
    EXPECT_EQ(fromCrlf.out, fromLf.out);
}

TEST(ReportInput, WithoutTheRunsFileThereIsNoSpreadButAReport) {
    if (!haveGnuplot()) GTEST_SKIP() << "gnuplot is not on PATH";
    ScratchDirectory scratch;
    copyReportFixture(scratch.path());
    std::filesystem::remove(scratch / "out_runs.csv");
    const ProcessOutcome outcome = runReportIn(scratch.path(), {});
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    const auto lines = splitLines(outcome.out);
    EXPECT_TRUE(contains(lines, "spread: not shown (no out_runs.csv)")) << outcome.out;
    // The serial time now comes from executionTime x speedUp, to file precision.
    EXPECT_TRUE(contains(lines, summaryRow("300000", "1.200", "1.80", 3, "0.60", "0.25", "0.33")))
        << outcome.out;
    expectCharts(scratch.path());
}

// Reading and summarising grow with the rows, not with their square: 200000
// sizes took minutes when every size searched all rows, and take about a
// second now. The minute runReportIn allows is the only bound.
TEST(ReportInput, TwoHundredThousandSizesAreSummarisedWithinAMinute) {
    ScratchDirectory scratch;
    copyReportFixture(scratch.path());
    std::filesystem::remove(scratch / "out_runs.csv");
    constexpr int nbSizes = 200000;
    std::string rows = "nbThreads,nbPas,executionTime,speedUp,efficacity,realEfficacity,pi\n";
    for (int size = 1; size <= nbSizes; ++size) {
        const std::string text = std::to_string(size);
        rows += "2," + text + ",0.000300,1.500000,0.750000,0.375000,3.141593\n";
        rows += "3," + text + ",0.000250,1.800000,0.600000,0.450000,3.141593\n";
    }
    std::ofstream(scratch / "out_pi.csv", std::ios::binary) << rows;
    std::filesystem::create_directory(scratch / "bin");
    const ProcessOutcome outcome =
        runReportIn(scratch.path(), {}, {{"PATH", (scratch / "bin").string()}});
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    const auto lines = splitLines(outcome.out);
    EXPECT_TRUE(contains(lines, summaryRow("200000", "0.450", "1.80", 3, "0.60", "0.33", "0.33")))
        << outcome.err;
}

class RecordedProcessors : public ::testing::TestWithParam<int> {};

// The results directory's own record of its machine decides which teams had
// too few processors, whatever the machine the report runs on has.
TEST_P(RecordedProcessors, DecideWhichTeamsAreOversubscribed) {
    const int nbProcessors = GetParam();
    ScratchDirectory scratch;
    const auto results = scratch / "results";
    copyReportFixture(results);
    std::string environment;
    for (const auto& line :
         readLines(std::filesystem::path(OMP_SPEEDUP_TEST_DATA) / "report" / "out_environment.txt"))
        environment += (line.rfind("processors available: ", 0) == 0
                            ? "processors available: " + std::to_string(nbProcessors)
                            : line) +
                       "\n";
    std::ofstream(results / "out_environment.txt", std::ios::binary) << environment;

    const ProcessOutcome outcome = runReportIn(scratch.path(), {"results"});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    const auto lines = splitLines(outcome.out);
    const std::string count = std::to_string(nbProcessors);
    const std::vector<std::string> header{
        "processors: " + count + " (recorded in " +
            (std::filesystem::path("results") / "out_environment.txt").string() +
            "); teams of more than " + count + (nbProcessors == 1 ? " thread" : " threads") +
            " are oversubscribed (marked *)",
        "processor model: AMD Ryzen 7 5800X 8-Core Processor",
        "cache l1d: 32 KiB, private",
        "cache l1i: 32 KiB, private",
        "cache l2: 512 KiB, private",
        "cache l3: 32768 KiB, shared by 0-7",
    };
    ASSERT_GE(lines.size(), header.size()) << outcome.out;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + header.size()), header);
    // The best vector team has 2 threads, the best pi team 3.
    EXPECT_TRUE(contains(
        lines, summaryRow("300000", "0.120", "0.80", 2, "0.40", "1.50", "1.50", nbProcessors, true)))
        << outcome.out;
    EXPECT_TRUE(contains(
        lines, summaryRow("300000", "1.200", "1.80", 3, "0.60", "0.25", "0.33", nbProcessors, true)))
        << outcome.out;
    if (haveGnuplot()) {
        const std::string chart = readFile(results / "pi_speedup.svg");
        EXPECT_NE(chart.find("ideal: p / ceil(p / " + count + ")"), std::string::npos);
    }
}

// Every team of 2 to 4 threads oversubscribed, only the teams of 4, none.
INSTANTIATE_TEST_SUITE_P(Report, RecordedProcessors, ::testing::Values(1, 3, 8),
                         [](const auto& info) {
                             return std::to_string(info.param) + "Processors";
                         });

}  // namespace
