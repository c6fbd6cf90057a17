// The rank studies' summary text and chart, from results built in the test.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "report/analysis/ranks_against_threads.h"
#include "report/charts/rank_charts.h"
#include "report/input/rank_tables.h"
#include "report/text/rank_summary.h"

namespace {

// Builds rank study results in memory and checks what is derived from them: the pairs of ranks
// against threads, the summary text and the chart plan. No file is read and no chart is drawn; the
// tests compare returned structures and strings. A test lists its rows with row(), wraps them with
// results(), and adds the records of runs or of replaced rows it needs before calling the function
// under test. The rows carry a fixed 0.001 and a zero last field, so the efficacities in the
// expected text can only come from the speed-up divided by ranks x threads.
RankMeasurement row(int nbRanks, int nbThreads, int size, double speedUp) {
    return RankMeasurement{nbRanks, nbThreads, size, 0.001, speedUp, 0};
}

// The name, title and file are fixed here, and the expected headings and chart names below depend
// on them. Everything else keeps its default, so a test that needs runs or replaced rows sets them
// itself.
RankResults results(std::vector<RankMeasurement> rows) {
    RankResults r;
    r.name = "vector";
    r.title = "vector addition over ranks";
    r.file = "out_mpi_vector.csv";
    r.measurements = std::move(rows);
    return r;
}

// The search resumes one character after each match, so overlapping matches would count too.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// R ranks of one thread meet one rank of R threads only where the study ran
// both; one rank of one thread meets nothing.
TEST(RanksAgainstThreads, PairsOnlyTheSameTotalMeasuredBothWays) {
    // The last three vectors run in parallel: entry i of each describes the same pair, so they
    // must have equal lengths.
    struct Case {
        const char* description;
        std::vector<RankMeasurement> rows;
        std::vector<int> nbWorkers;  // R of each pair at size 1000, in order
        std::vector<double> rankSpeedUps;
        std::vector<double> threadSpeedUps;
    };
    // In "both ways", 2 ranks x 1 thread (1.9) meets 1 rank x 2 threads (1.8), and 4 x 1 (3.5)
    // meets 1 x 4 (3.1); 2 x 2 meets nothing. In "another size" the 2-rank row exists only at size
    // 2000, so size 1000 has no pair.
    const Case cases[] = {
        {"ranks only",
         {row(1, 1, 1000, 1.0), row(2, 1, 1000, 1.9), row(4, 1, 1000, 3.5)},
         {},
         {},
         {}},
        {"both ways",
         {row(1, 1, 1000, 1.0), row(1, 2, 1000, 1.8), row(1, 4, 1000, 3.1), row(2, 1, 1000, 1.9),
          row(2, 2, 1000, 3.0), row(4, 1, 1000, 3.5)},
         {2, 4},
         {1.9, 3.5},
         {1.8, 3.1}},
        // 2 ranks x 2 threads has the total of 1 rank x 4 threads, but it is
        // not a comparison of ranks against threads.
        {"no 4 ranks of one thread",
         {row(1, 2, 1000, 1.8), row(1, 4, 1000, 3.1), row(2, 1, 1000, 1.9), row(2, 2, 1000, 3.0)},
         {2},
         {1.9},
         {1.8}},
        {"another size",
         {row(1, 2, 2000, 1.8), row(2, 1, 2000, 1.9), row(1, 2, 1000, 1.7)},
         {},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        const auto pairs = ranksAgainstThreads(results(c.rows), 1000);
        // This must be an ASSERT: the loop below indexes the expected vectors by the position of
        // the pair, and a surplus pair would read past their end.
        ASSERT_EQ(pairs.size(), c.nbWorkers.size());
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            EXPECT_EQ(pairs[i].size, 1000);
            EXPECT_EQ(pairs[i].nbWorkers, c.nbWorkers[i]);
            EXPECT_DOUBLE_EQ(pairs[i].rankSpeedUp, c.rankSpeedUps[i]);
            EXPECT_DOUBLE_EQ(pairs[i].threadSpeedUp, c.threadSpeedUps[i]);
        }
    }
}

TEST(RankSummary, TablesEachSizeAndSetsRanksBesideThreads) {
    // Two rank counts, two team sizes and two sizes make the 8 measurements of the first line.
    // 1.913779 prints as 1.91, and over its 2 workers as 0.96.
    RankResults r = results({row(1, 1, 1000, 0.98), row(1, 2, 1000, 1.6), row(2, 1, 1000, 1.7),
                             row(2, 2, 1000, 2.4), row(1, 1, 5000, 0.99), row(1, 2, 5000, 1.88),
                             row(2, 1, 5000, 1.913779), row(2, 2, 5000, 3.2)});
    std::ostringstream out;
    writeRankSummary(out, {r});
    const std::string text = out.str();
    const std::string firstLine =
        "vector addition over ranks: out_mpi_vector.csv, 8 measurements, sizes 1000 to 5000, 1 "
        "to 2 ranks, teams of 1 to 2 threads\n";
    const char* lines[] = {
        firstLine.c_str(),
        "size 1000:\n",
        "     ranks    threads      total             speed-up           efficacity\n",
        "         2          2          4                 2.40                 0.60\n",
        "size 1000: 2 ranks x 1 thread: 1.70, 1 rank x 2 threads: 1.60\n",
        "size 5000:\n",
        "         2          1          2                 1.91                 0.96\n",
        "size 5000: 2 ranks x 1 thread: 1.91, 1 rank x 2 threads: 1.88\n",
    };
    // Each search starts where the last line was found, which checks the order. A line that is not
    // found leaves the position alone, so the lines after it are still looked for.
    std::size_t from = 0;
    for (const char* line : lines) {
        const auto at = text.find(line, from);
        EXPECT_NE(at, std::string::npos) << line << "in order, in\n" << text;
        if (at != std::string::npos) from = at;
    }
    // The space after the colon matters: the heading "size 1000:" ends its line there and is not
    // counted, which leaves the comparison as the only match. A further remark on a row of this
    // size would raise the count.
    EXPECT_EQ(occurrences(text, "size 1000: "), 1u) << text;
    EXPECT_EQ(text.find("repeat"), std::string::npos) << text;
    EXPECT_EQ(text.find("no R was measured"), std::string::npos) << text;
}

// A disturbed serial baseline gives a row more than one unit of work per
// thread: the row is marked and its line says what it was held to.
TEST(RankSummary, NamesARowAboveTheIdeal) {
    std::ostringstream out;
    // 11.73 on 2 x 1 workers is an efficacity of 5.865, printed as 5.87, where the ideal speed-up
    // is 2.00.
    writeRankSummary(out, {results({row(1, 1, 1000, 1.0), row(2, 1, 1000, 11.73),
                                    row(2, 2, 1000, 4.19)})});
    const std::string text = out.str();
    EXPECT_NE(text.find("         2          1          2                11.73                 "
                        "5.87  above the ideal\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("size 1000: 2 ranks x 1 thread: above the ideal: 11.73, efficacity 5.87, "
                        "above the ideal p 2.00 (ranks x threads)"),
              std::string::npos)
        << text;
    // 4.19 on 4 threads is within 5% of the ideal 4: one row marked.
    EXPECT_EQ(occurrences(text, "above the ideal\n"), 1u) << text;
}

// With a single row, the size, ranks and threads each show one value instead of a range "a to b",
// and the nouns for a count of one lose their plural.
TEST(RankSummary, NamesCountsOfOneInTheSingular) {
    std::ostringstream out;
    writeRankSummary(out, {results({row(1, 2, 1000000, 1.8)})});
    EXPECT_NE(out.str().find("vector addition over ranks: out_mpi_vector.csv, 1 measurement, size "
                             "1000000, 1 rank, teams of 2 threads\n"),
              std::string::npos)
        << out.str();
}

TEST(RankSummary, SaysOnceThatRepeatedRowsWereReplaced) {
    RankResults r = results({row(1, 1, 1000, 1.0), row(2, 1, 1000, 1.9)});
    // The replacement counts are set by hand: the rows hold only the measurements that were kept,
    // and the summary takes the number and the line numbers from these fields.
    r.nbReplaced = 2;
    r.firstRepeatedLine = 5;
    r.firstReplacedLine = 3;
    std::ostringstream out;
    writeRankSummary(out, {r});
    const std::string text = out.str();
    EXPECT_EQ(occurrences(text, "repeat"), 1u) << text;
    EXPECT_NE(text.find("note: 2 rows repeat an earlier measurement (first on line 5, of line 3): "
                        "measured again by a revisit at the end of the study, or a rank count "
                        "run twice into the same files; the last row of each is used\n"),
              std::string::npos)
        << text;
    // The rows have 2 ranks x 1 thread but no 1 rank x 2 threads, so no pair exists and the
    // summary has to say so.
    EXPECT_NE(text.find("ranks against threads: no R was measured both as R ranks x 1 thread and "
                        "as 1 rank x R threads\n"),
              std::string::npos)
        << text;
}

// One line per rank count, drawn at the largest size against the threads of
// all ranks, beside the ideal up to the largest total.
TEST(RankChartPlan, DrawsALinePerRankCountAtTheLargestSize) {
    // The rows at size 1000 are there to be ignored. At size 8000 the largest total is 4 ranks x 2
    // threads = 8, where the ideal line ends.
    const RankResults r =
        results({row(1, 1, 1000, 0.9), row(1, 2, 1000, 1.5), row(2, 1, 1000, 1.4),
                 row(1, 1, 8000, 1.0), row(1, 2, 8000, 1.9), row(2, 1, 8000, 1.9),
                 row(2, 2, 8000, 3.6), row(4, 1, 8000, 3.5), row(4, 2, 8000, 6.1)});
    const ChartPlan plan = planRankChart(r, "work");
    EXPECT_EQ(rankChartName(r), "mpi_vector_speedup");
    ASSERT_EQ(plan.dataFiles.size(), 2u);
    EXPECT_EQ(plan.dataFiles[0].name, "mpi_vector_speedup.dat");
    // Two blank lines separate data sets in a gnuplot file, so each rank count is a block of its
    // own. The first column is the total, for example 2 ranks x 2 threads = 4, and the third keeps
    // the threads per rank for the labels.
    EXPECT_EQ(plan.dataFiles[0].content,
              "# 1 rank at size 8000: total threads, speed-up, threads per rank\n"
              "1 1 1\n2 1.9 2\n\n\n"
              "# 2 ranks at size 8000: total threads, speed-up, threads per rank\n"
              "2 1.9 1\n4 3.6 2\n\n\n"
              "# 4 ranks at size 8000: total threads, speed-up, threads per rank\n"
              "4 3.5 1\n8 6.1 2\n\n\n");
    EXPECT_EQ(plan.dataFiles[1].content, "# total threads, ideal speed-up\n1 1\n8 8\n");
    // One for each of 1, 2 and 4 ranks. The commands set both a PNG and an SVG output, yet the
    // count stays at three, so the curves are spelt out only once.
    EXPECT_EQ(occurrences(plan.commands, "with linespoints"), 3u);
    // Each point is labelled with its ranks and threads per rank.
    EXPECT_EQ(occurrences(plan.commands, "with labels"), 3u);
    EXPECT_NE(plan.commands.find("sprintf('4 x %d', int($3))"), std::string::npos);
    for (const char* title : {"title 'ideal'", "title '1 rank'", "title '2 ranks'",
                              "title '4 ranks'", "at size 8000"}) {
        EXPECT_NE(plan.commands.find(title), std::string::npos) << title;
    }
    // The paths are joined by the library so that the expected text has the platform's own
    // separator.
    const std::string png = (std::filesystem::path("work") / "mpi_vector_speedup.png").string();
    const std::string svg = (std::filesystem::path("work") / "mpi_vector_speedup.svg").string();
    EXPECT_NE(plan.commands.find("set output '" + png + "'"), std::string::npos);
    EXPECT_NE(plan.commands.find("set output '" + svg + "'"), std::string::npos);
}

}  // namespace

namespace {

// The number of far runs is stated, not worked out from the times, which are all equal. The
// interval fields keep their defaults, and rows with such runs are expected to show their figures
// without brackets.
RunSpread runsOf(int nbRuns, int nbFar) {
    RunSpread spread;
    spread.nbRuns = nbRuns;
    spread.nbFarFromCentre = nbFar;
    spread.fastest = spread.slowest = spread.centralTime = 0.001;
    return spread;
}

// A row whose runs and serial runs are on record shows its speed-up and its
// efficacity with the interval of the median, as the single-process figures
// are shown; a row missing either side shows its figures alone.
TEST(RankSummary, ShowsEachFigureWithTheIntervalOfItsMedian) {
    RankResults r = results({row(1, 2, 1000, 1.8), row(2, 1, 1000, 2.0)});
    r.runsFile = "out_mpi_runs.csv";
    RunSpread parallel = runsOf(5, 0);
    parallel.intervalLower = 0.0009;
    parallel.intervalUpper = 0.0011;
    parallel.coverage = 0.9375;
    RunSpread serial = parallel;
    // The serial record starts as a copy of the parallel one, so its time and both bounds must be
    // replaced. The medians then give 0.002 / 0.001 = 2.00, the speed-up of the row.
    serial.centralTime = 0.002;
    serial.intervalLower = 0.0019;
    serial.intervalUpper = 0.0021;
    // The keys are ordered size, ranks, threads, unlike the arguments of row(), where the size
    // comes last.
    r.runs[{1000, 1, 2}] = parallel;
    r.runs[{1000, 2, 1}] = parallel;
    // Serial runs are filed under the row whose speed-up they support. Only 2 ranks x 1 thread
    // gets them, so the other row, with its own runs alone, must print no interval.
    r.serialRuns[{1000, 2, 1}] = serial;
    std::ostringstream out;
    writeRankSummary(out, {r});
    const std::string text = out.str();
    // 0.0019 / 0.0011 to 0.0021 / 0.0009, then over the two workers.
    EXPECT_NE(text.find("         2          1          2    2.00 [1.73, 2.33]    1.00 [0.86, "
                        "1.17]\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("         1          2          2                 1.80                 "
                        "0.90\n"),
              std::string::npos)
        << text;
}

// The single-process rule, row by row: two far runs of the row, or of the
// serial runs its speed-up stands on, mark it; one is what the median is for.
TEST(RankSummary, MarksTheRowsWhoseRunsOrSerialRunsAreDisturbed) {
    // The first row has one far run on each side and stays unmarked. The second has four far runs
    // of its own and two serial ones, and the reason given is its own runs. The third has steady
    // runs but two far serial ones, so the serial runs are named.
    RankResults r = results({row(1, 2, 1000, 1.8), row(2, 1, 1000, 0.07), row(2, 2, 1000, 2.1)});
    r.runsFile = "out_mpi_runs.csv";
    r.runs[{1000, 1, 2}] = runsOf(5, 1);
    r.runs[{1000, 2, 1}] = runsOf(5, 4);
    r.runs[{1000, 2, 2}] = runsOf(5, 0);
    r.serialRuns[{1000, 1, 2}] = runsOf(5, 1);
    r.serialRuns[{1000, 2, 1}] = runsOf(5, 2);
    r.serialRuns[{1000, 2, 2}] = runsOf(5, 2);
    std::ostringstream out;
    writeRankSummary(out, {r}, {"set aside: out_mpi_pi.csv: why"});
    const std::string text = out.str();
    // Each line is looked for in the whole text, so their order is not checked here.
    for (const char* line : {
             "set aside: out_mpi_pi.csv: why\n",
             "spread: 5 runs per measurement from out_mpi_runs.csv; rows are their medians\n",
             "         1          2          2                 1.80                 0.90\n",
             "         2          1          2                 0.07                 0.04  "
             "disturbed\n",
             "         2          2          4                 2.10                 0.53  "
             "disturbed\n",
             "size 1000: 2 ranks x 1 thread: disturbed: 4 of the 5 runs of 2 ranks x 1 thread are "
             "more than 25% from their median: run again\n",
             "size 1000: 2 ranks x 2 threads: disturbed: 2 of the 5 serial runs are more than 25% "
             "from their median: run again\n",
             "size 1000: 2 ranks x 1 thread: 0.07, 1 rank x 2 threads: 1.80 (disturbed: run "
             "again)\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
    // Two marked rows, one reason for each and one comparison make five. This also shows that the
    // first row is unmarked and that the second row's serial runs get no line of their own.
    EXPECT_EQ(occurrences(text, "disturbed"), 5u) << text;
}

// No runs file is set in these results, yet the message still names the file that would have
// supplied the spread.
TEST(RankSummary, WithoutRunsSaysTheSpreadIsNotShown) {
    std::ostringstream out;
    writeRankSummary(out, {results({row(1, 2, 1000, 1.8)})});
    EXPECT_NE(out.str().find("spread: not shown (no out_mpi_runs.csv)\n"), std::string::npos)
        << out.str();
}

}  // namespace
