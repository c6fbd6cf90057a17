// The report's arithmetic and the text it builds from it.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "report/analysis/speedup_analysis.h"
#include "report/charts/benchmark_charts.h"
#include "report/input/measured_limits.h"
#include "report/input/result_tables.h"
#include "report/text/summary_text.h"

namespace {

struct FractionCase {
    double speedUp;
    int nbThreads;
    double expected;
};

TEST(SerialFraction, FollowsKarpAndFlatt) {
    const FractionCase cases[] = {
        {2.0, 2, 0.0},                  // perfect: nothing stayed serial
        {1.0, 2, 1.0},                  // no gain: all of it stayed serial
        {1.6, 2, 0.25},                 // (1/1.6 - 1/2) / (1 - 1/2)
        {1.8, 3, 1.0 / 3},              // (5/9 - 1/3) / (2/3)
        {4.0, 8, 1.0 / 7},              // (1/4 - 1/8) / (7/8)
        {3.0, 2, -1.0 / 3},             // faster than linear, e.g. caches: negative
        {0.5, 4, (2.0 - 0.25) / 0.75},  // slower than serial: above 1
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(serialFraction(c.speedUp, c.nbThreads), c.expected, 1e-12)
            << "S=" << c.speedUp << " p=" << c.nbThreads;
    }
}

TEST(SerialFraction, IsUndefinedForOneThreadOrNoSpeedUp) {
    EXPECT_TRUE(std::isnan(serialFraction(1.0, 1)));
    EXPECT_TRUE(std::isnan(serialFraction(0.0, 4)));
}

TEST(Oversubscription, BeginsWithTheFirstThreadWithoutAProcessor) {
    EXPECT_FALSE(isOversubscribed(2, 2));
    EXPECT_TRUE(isOversubscribed(3, 2));
    EXPECT_FALSE(isOversubscribed(8, 8));
    EXPECT_TRUE(isOversubscribed(2, 1));
}

// Static blocks of equal size: the processor holding the most threads,
// ceil(p / P) of them, finishes last.
TEST(IdealSpeedUp, IsTheTeamOverTheThreadsOnTheBusiestProcessor) {
    struct Case {
        int nbThreads;
        int nbProcessors;
        double ideal;
        double unbound;  // min(p, P)
    };
    const Case cases[] = {
        {1, 2, 1, 1},         {2, 2, 2, 2}, {3, 2, 1.5, 2}, {4, 2, 2, 2},   {5, 2, 5.0 / 3, 2},
        {9, 2, 1.8, 2},       {3, 8, 3, 3}, {8, 8, 8, 8},   {9, 8, 4.5, 8}, {16, 8, 8, 8},
        {17, 8, 17.0 / 3, 8}, {4, 1, 1, 1}, {5, 0, 1, 1},  // no processor count: one processor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("p=" + std::to_string(c.nbThreads) + " P=" + std::to_string(c.nbProcessors));
        EXPECT_DOUBLE_EQ(idealSpeedUp(c.nbThreads, c.nbProcessors), c.ideal);
        EXPECT_DOUBLE_EQ(unboundCeiling(c.nbThreads, c.nbProcessors), c.unbound);
    }
}

Measurement row(int nbThreads, int size, double executionTime, double speedUp) {
    return Measurement{nbThreads, size, executionTime, speedUp, 0};
}

BenchmarkResults results(std::vector<Measurement> measurements) {
    BenchmarkResults r;
    r.name = "pi";
    r.measurements = std::move(measurements);
    return r;
}

TEST(SizeSummary, TakesTheBestTeamAndItsSerialFraction) {
    const auto summaries =
        summariseSizes(results({
                           row(2, 1000, 0.000600, 1.500000), row(3, 1000, 0.000500, 1.800000),
                           row(4, 1000, 0.000500, 1.800000),  // a tie goes to
                                                              // the smaller team
                       }),
                       2);
    ASSERT_EQ(summaries.size(), 1u);
    const SizeSummary& s = summaries[0];
    EXPECT_EQ(s.size, 1000);
    EXPECT_EQ(s.bestThreads, 3);
    EXPECT_DOUBLE_EQ(s.bestSpeedUp, 1.8);
    EXPECT_DOUBLE_EQ(s.bestEfficiency, 0.6);
    EXPECT_DOUBLE_EQ(s.bestAgainstIdeal, 1.2);  // 1.8 / (3 / ceil(3 / 2))
    EXPECT_NEAR(s.serialFractionAtTwo, (1 / 1.5 - 0.5) / 0.5, 1e-12);
    EXPECT_NEAR(s.serialFractionAtBest, 1.0 / 3, 1e-12);
    EXPECT_NEAR(s.serialTime, 0.0009, 1e-12);
}

TEST(SizeSummary, HasNoSerialFractionAtTwoWithoutATeamOfTwo) {
    const auto summaries = summariseSizes(results({row(4, 1000, 0.0005, 2.0)}), 4);
    EXPECT_TRUE(std::isnan(summaries.at(0).serialFractionAtTwo));
}

TEST(SerialTime, PrefersTheTimedSerialRunOverTheRoundedColumns) {
    // 0.000011 s keeps two digits; the longest time of the size keeps more.
    BenchmarkResults r =
        results({row(2, 1000, 0.000011, 1.900000), row(3, 1000, 0.000700, 0.030000)});
    EXPECT_NEAR(serialTimeOf(r, 1000), 0.000021, 1e-12);
    r.serialRuns[1000] = RunSpread{0.0000205, 0.0000205, 0.0000205, 1, 1, 2};
    EXPECT_DOUBLE_EQ(serialTimeOf(r, 1000), 0.0000205);
}

TEST(Reading, SaysWhenNoTeamBeatTheSerialRun) {
    const std::string reading =
        readingOfFigures(results({row(2, 1000, 1, 0.8), row(2, 2000, 1, 0.9), row(4, 2000, 1, 0.5)}), 2);
    EXPECT_EQ(reading.rfind("No team beat the serial run at any size (best: 0.90x with 2 threads, "
                            "at size 2000)",
                            0),
              0u)
        << reading;
}

TEST(Reading, SaysFromWhichSizeTeamsPayAndWhereTheSpeedUpLevelsOff) {
    const std::string reading = readingOfFigures(results({
                                              row(2, 1000, 1, 0.9),
                                              row(2, 2000, 1, 1.2),
                                              row(2, 3000, 1, 1.5),
                                              row(3, 3000, 1, 1.9),
                                              row(4, 3000, 1, 1.95),
                                              row(5, 3000, 1, 1.7),
                                          }),
                                          4);
    EXPECT_EQ(
        reading,
        "Teams beat the serial run from size 2000 on; at size 3000 the speed-up stops growing "
        "at 1.90x with 3 threads (1.70x with 5); teams of more than 4 threads share the 4 "
        "processors.");
}

TEST(Reading, SaysWhenTheSpeedUpStillGrows) {
    const std::string reading =
        readingOfFigures(results({row(2, 1000, 1, 1.9), row(4, 1000, 1, 3.5), row(8, 1000, 1, 6.0)}), 8);
    EXPECT_EQ(reading,
              "A team beat the serial run at every size; at size 1000 the speed-up still grows at "
              "the largest team (6.00x with 8 threads).");
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Beyond what a chart can tell apart, it draws that many lines, evenly spaced
// and with the first and last among them, and the plan says what it left out.
TEST(ChartPlan, DrawsAtMostSoManyLinesAndSaysWhatItLeavesOut) {
    struct Case {
        int nbSizes;
        int nbTeams;
        std::size_t sizesDrawn;
        std::size_t teamsDrawn;
        std::string note;
    };
    const Case cases[] = {
        {10, 8, 10, 8, ""},
        {20, 20, 20, 20, ""},
        {21, 8, 20, 8,
         "pi charts: lines for 20 of the 21 sizes, evenly spaced (a chart tells at most 20 lines "
         "apart)"},
        {1000, 30, 20, 20,
         "pi charts: lines for 20 of the 1000 sizes, evenly spaced; for 20 of the 30 team sizes, "
         "evenly spaced (a chart tells at most 20 lines apart)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nbSizes) + " sizes, " + std::to_string(c.nbTeams) + " teams");
        std::vector<Measurement> rows;
        for (int size = 1; size <= c.nbSizes; ++size)
            for (int team = 2; team < 2 + c.nbTeams; ++team)
                rows.push_back(row(team, size, 1, 1.5));
        const BenchmarkResults r = results(rows);
        Machine machine;
        machine.nbProcessors = 4;
        const ChartPlan plan = planCharts(r, machine, "work");
        EXPECT_EQ(plan.note, c.note);
        // The speed-up chart draws its few chosen sizes, however many there are.
        EXPECT_EQ(occurrences(plan.commands, "_speedup.dat' index "), speedUpChartSizes);
        EXPECT_EQ(occurrences(plan.commands, "_time.dat' index "), 1 + c.teamsDrawn);
        EXPECT_NE(plan.commands.find("title 'size 1 (smallest)'"), std::string::npos);
        EXPECT_NE(plan.commands.find("title 'size " + std::to_string(c.nbSizes) + " (largest)'"),
                  std::string::npos);
        EXPECT_NE(plan.commands.find("title '" + std::to_string(1 + c.nbTeams) + " threads'"),
                  std::string::npos);
        // The heat map has one labelled row per size drawn.
        EXPECT_EQ(occurrences(plan.dataFiles.at(1).content, "\n") - 1, c.sizesDrawn * c.teamsDrawn);
    }
}

// A speed-up beyond the team size is possible but wants explaining: the
// summary names it above the ideal, with the first such measurement, and goes
// on.
TEST(Summary, FlagsSpeedUpsBeyondTheTeamSize) {
    struct Case {
        std::vector<Measurement> rows;
        std::string note;  // empty: no such line
    };
    const Case cases[] = {
        {{row(2, 1000, 1, 2.0), row(4, 1000, 1, 3.9)}, ""},
        {{row(2, 1000, 1, 1.9), row(2, 2000, 1, 2.3), row(4, 2000, 1, 4.5)},
         "above the ideal: 2 of the 3 measurements (size 2000 with 2 threads, size 2000 with 4 "
         "threads), not quoted in the reading; at size 2000: 2.30 with 2 threads, above the ideal "
         "min(p, P) 2.00; a disturbed serial run, or caches a team shares out, can explain it: "
         "look at the runs"},
    };
    for (const Case& c : cases) {
        BenchmarkResults r = results(c.rows);
        r.title = "pi";
        std::ostringstream out;
        Machine machine;
        machine.nbProcessors = 4;
        writeSummary(out, {r}, machine, std::nullopt, {});
        const std::string text = out.str();
        const bool flagged = text.find("\nabove the ideal: ") != std::string::npos;
        EXPECT_EQ(flagged, !c.note.empty()) << text;
        if (!c.note.empty()) {
            EXPECT_NE(text.find(c.note + "\n"), std::string::npos) << text;
        }
    }
}

// Counts of one read as one: a single measurement, size, team or processor.
TEST(Summary, NamesCountsOfOneInTheSingular) {
    struct Case {
        const char* name;
        std::vector<Measurement> rows;
        int nbProcessors;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"one measurement on one processor",
         {row(2, 1000000, 0.001, 1.2)},
         1,
         {"processors: 1 (counted on this machine: no out_environment.txt); teams of more than 1 "
          "thread are oversubscribed (marked *)\n",
          "above the ideal: the one measurement (size 1000000 with 2 threads)",
          "ideal: p / ceil(p / 1) for p threads on the 1 processor where",
          "pi: out_pi.csv, 1 measurement, size 1000000, teams of 2 threads\n",
          "reading: No figure can be quoted: every measurement is set aside (1 above the ideal): "
          "run again."}},
        {"several of each",
         {row(2, 1000, 0.001, 1.5), row(3, 1000, 0.001, 1.4), row(2, 2000, 0.001, 1.6),
          row(3, 2000, 0.001, 1.5)},
         2,
         {"teams of more than 2 threads are oversubscribed (marked *)\n",
          "for p threads on the 2 processors where each thread",
          "pi: out_pi.csv, 4 measurements, sizes 1000 to 2000, teams of 2 to 3 threads\n",
          "teams of more than 2 threads share the 2 processors"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BenchmarkResults r = results(c.rows);
        r.title = "pi";
        r.file = "out_pi.csv";
        Machine machine;
        machine.nbProcessors = c.nbProcessors;
        std::ostringstream out;
        writeSummary(out, {r}, machine, std::nullopt, {});
        const std::string text = out.str();
        for (const std::string& line : c.lines)
            EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
        EXPECT_EQ(text.find("1 measurements"), std::string::npos) << text;
        EXPECT_EQ(text.find("1 threads"), std::string::npos) << text;
        EXPECT_EQ(text.find("1 processors"), std::string::npos) << text;
    }
}

// Bound threads cannot beat p / ceil(p / P); unbound ones may, by the
// system moving them, up to min(p, P), and so may threads whose binding is not
// on record: each figure is held to the ideal its binding allows.
TEST(Summary, JudgesOversubscribedTeamsAgainstTheIdealOnlyWhenBound) {
    const std::string beyond =
        "above the ideal: 1 of the 3 measurements (size 1000 with 3 threads), not quoted in the "
        "reading; at size 1000: 1.80 with 3 threads, above the ideal p/ceil(p/P) 1.50";
    const std::string unboundLine =
        "binding: false (recorded): unbound, the system may move threads to even out their "
        "blocks, so every figure is held to min(p, 2)";
    struct Case {
        const char* name;
        std::optional<std::string> binding;
        double speedUpOfThree;
        bool flagged;
    };
    const Case cases[] = {
        {"bound, on the saw-tooth", std::string("true"), 1.44, false},
        {"bound, just within 5%", std::string("close"), 1.57, false},
        {"bound, above the ideal", std::string("true"), 1.80, true},
        {"unbound, above the ideal", std::string("false"), 1.80, false},
        {"binding not recorded", std::nullopt, 1.80, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BenchmarkResults r = results(
            {row(2, 1000, 1, 1.9), row(3, 1000, 1, c.speedUpOfThree), row(4, 1000, 1, 1.84)});
        r.title = "pi";
        Machine machine;
        machine.nbProcessors = 2;
        machine.binding = c.binding;
        std::ostringstream out;
        writeSummary(out, {r}, machine, std::nullopt, {});
        const std::string text = out.str();
        EXPECT_NE(text.find("ideal: p / ceil(p / 2) for p threads on the 2 processors where each "
                            "thread has an equal static block of the loop and threads are bound"),
                  std::string::npos)
            << text;
        // The best team, 2 threads at 1.90: 0.95 of the ideal 2.
        EXPECT_NE(text.find("      1000   1900.000     1.90       2         0.95      0.95 "),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find(beyond) != std::string::npos, c.flagged) << text;
        EXPECT_EQ(text.find("\nabove the ideal: ") != std::string::npos, c.flagged) << text;
        EXPECT_EQ(text.find(unboundLine + "\n") != std::string::npos,
                  c.binding == std::string("false"))
            << text;
    }
}

// With out_limits.csv the speed-up chart adds thin model lines: per size the
// ideal slowed by the measured fork/join cost, and for the vector addition
// the bandwidth bound B(p) / B(1) of each size measured.
// The two benchmarks' charts are looked at side by side: with the shared
// scale, the same colour means the same efficiency on both, whichever
// benchmark reached higher; each speed-up axis fits its own figures, so that
// one benchmark's high figure does not flatten the other's.
TEST(ChartPlan, BenchmarksSideBySideShareTheirEfficiencyScaleButNotTheirSpeedUpAxis) {
    BenchmarkResults vector = results({row(2, 1000, 1, 3.6), row(4, 1000, 1, 2.0)});
    vector.name = "vector";
    const BenchmarkResults pi = results({row(2, 1000, 1, 1.2), row(4, 1000, 1, 1.6)});
    Machine machine;
    machine.nbProcessors = 4;
    const SharedScales scales = sharedScales({vector, pi});
    EXPECT_DOUBLE_EQ(scales.highestEfficiency, 1.8);
    const ChartPlan vectorPlan = planCharts(vector, machine, "work", nullptr, scales);
    const ChartPlan piPlan = planCharts(pi, machine, "work", nullptr, scales);
    for (const ChartPlan* plan : {&vectorPlan, &piPlan})
        EXPECT_NE(plan->commands.find("set cbrange [0:1.8]"), std::string::npos);
    // The ideal (4) is within reach of 3.6: 4 x 1.08, rounded up to a tenth.
    EXPECT_NE(vectorPlan.commands.find("set yrange [0:4.4]"), std::string::npos);
    // Out of reach of 1.6: 1.6 x 1.08, rounded up.
    EXPECT_NE(piPlan.commands.find("set yrange [0:1.8]"), std::string::npos) << piPlan.commands;
    // Alone, a chart takes its own scale.
    EXPECT_NE(planCharts(pi, machine, "work").commands.find("set cbrange [0:1]"),
              std::string::npos);
}

// The chart's ideal line is the one the report judges the figures by: the
// static-block saw-tooth only for loops split in equal static blocks on bound
// threads, min(p, P) for the rest, and its key says which.
TEST(ChartPlan, DrawsTheIdealEachBenchmarkIsJudgedAgainst) {
    struct Case {
        const char* name;
        bool ownKernel;
        bool declaresStaticBlocks;
        std::optional<std::string> binding;
        const char* ideal;  // the teams of 1 to 4 on 2 processors
        const char* title;
    };
    const Case cases[] = {
        {"our loop, bound", false, false, std::string("true"), "1 1\n2 2\n3 1.5\n4 2\n",
         "title 'ideal: p / ceil(p / 2), static blocks, bound'"},
        {"our loop, unbound", false, false, std::string("false"), "1 1\n2 2\n3 2\n4 2\n",
         "title 'ideal: min(p, 2), threads not bound'"},
        {"our loop, binding not on record", false, false, std::nullopt, "1 1\n2 2\n3 2\n4 2\n",
         "title 'ideal: min(p, 2), binding not on record'"},
        {"own kernel with static blocks, bound", true, true, std::string("true"),
         "1 1\n2 2\n3 1.5\n4 2\n", "title 'ideal: p / ceil(p / 2), static blocks, bound'"},
        {"own kernel, schedule not declared", true, false, std::string("true"),
         "1 1\n2 2\n3 2\n4 2\n", "title 'ideal: min(p, 2), no static blocks declared'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BenchmarkResults r = results({row(2, 1000, 1, 1.5), row(3, 1000, 1, 1.9),
                                      row(4, 1000, 1, 1.9)});
        r.ownKernel = c.ownKernel;
        r.declaresStaticBlocks = c.declaresStaticBlocks;
        Machine machine;
        machine.nbProcessors = 2;
        machine.binding = c.binding;
        const ChartPlan plan = planCharts(r, machine, "work");
        const DataFile& ideal = plan.dataFiles.at(3);
        ASSERT_EQ(ideal.name, "pi_ideal.dat");
        EXPECT_EQ(ideal.content.substr(ideal.content.find('\n') + 1), c.ideal);
        EXPECT_NE(plan.commands.find(c.title), std::string::npos) << plan.commands;
    }
}

TEST(ChartPlan, DrawsTheModelledSpeedUpsOnlyWithMeasuredLimits) {
    BenchmarkResults r = results({row(2, 1000, 0.000030, 1.0), row(3, 1000, 0.000030, 1.0)});
    r.name = "vector";
    r.serialRuns[1000] = RunSpread{0.00003, 0.00003, 0.00003, 5, 1, 2};  // 30 µs
    Machine machine;
    machine.nbProcessors = 2;
    MeasuredLimits limits;
    limits.forkJoinLoop = {{1, 0.5}, {2, 15.0}, {3, 5.0}};
    limits.forkJoinReduction = {{2, 99.0}, {3, 99.0}};
    limits.bandwidth[1000000] = {{1, 10.0}, {2, 16.0}};

    const ChartPlan plain = planCharts(r, machine, "work");
    EXPECT_EQ(plain.commands.find("_model.dat"), std::string::npos);
    EXPECT_EQ(plain.dataFiles.size(), 4u);

    const ChartPlan modelled = planCharts(r, machine, "work", &limits);
    ASSERT_EQ(modelled.dataFiles.size(), 5u);
    EXPECT_EQ(modelled.dataFiles[4].name, "vector_model.dat");
    // 2 threads: 30 / (30 / 2 + 15) = 1; 3 threads: 30 / (30 / 1.5 + 5) = 1.2.
    EXPECT_EQ(modelled.dataFiles[4].content,
              "# size 1000: threads, ideal with fork/join\n2 1\n3 1.2\n\n\n"
              "# bandwidth at 1000000: threads, B(p) / B(1)\n1 1\n2 1.6\n\n\n");
    EXPECT_NE(modelled.commands.find("_model.dat' index 0 using 1:2 with lines linewidth 1 "),
              std::string::npos);
    EXPECT_NE(modelled.commands.find("_model.dat' index 1 using 1:2 with lines linewidth 1 "),
              std::string::npos);
    EXPECT_NE(modelled.commands.find("title 'model: bandwidth B(p)/B(1) at 1000000'"),
              std::string::npos);

    // Pi has no bandwidth bound, and its region is the one with a reduction:
    // 30 / (30 / 2 + 99).
    r.name = "pi";
    const ChartPlan pi = planCharts(r, machine, "work", &limits);
    EXPECT_EQ(pi.dataFiles.at(4).content.find("bandwidth"), std::string::npos);
    EXPECT_NE(pi.dataFiles.at(4).content.find("\n2 0.263157895\n"), std::string::npos)
        << pi.dataFiles.at(4).content;
}

TEST(GnuplotQuoting, DoublesQuotesAndLeavesEverythingElseLiteral) {
    EXPECT_EQ(gnuplotQuoted("/tmp/charts/a.png"), "'/tmp/charts/a.png'");
    EXPECT_EQ(gnuplotQuoted("it's"), "'it''s'");
    EXPECT_EQ(gnuplotQuoted("''"), "''''''");
    // Single quotes keep backquotes, @ macros, $ and backslashes literal.
    EXPECT_EQ(gnuplotQuoted("a`rm x`@m $v \\n\"b"), "'a`rm x`@m $v \\n\"b'");
}

TEST(GnuplotQuoting, RefusesWhatWouldEndTheCommand) {
    EXPECT_THROW(gnuplotQuoted("two\nlines"), std::invalid_argument);
    EXPECT_THROW(gnuplotQuoted("cr\r"), std::invalid_argument);
    EXPECT_THROW(gnuplotQuoted(std::string("nul\0byte", 8)), std::invalid_argument);
}

}  // namespace
