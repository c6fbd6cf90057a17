// What a benchmark's charts draw, read from the gnuplot commands and the data
// files the plan hands to gnuplot.
#include "report/charts/benchmark_charts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness/median_interval.h"
#include "report/input/measured_limits.h"
#include "report/input/recorded_conditions.h"
#include "report/input/result_tables.h"

namespace {

// The spread the report reads from out_runs.csv for these run times.
RunSpread spreadOf(const std::vector<double>& times) {
    const MedianInterval interval = medianIntervalOf(times);
    RunSpread spread;
    spread.fastest = *std::min_element(times.begin(), times.end());
    spread.slowest = *std::max_element(times.begin(), times.end());
    spread.centralTime = interval.median;
    spread.nbRuns = static_cast<int>(times.size());
    spread.intervalLower = interval.lower;
    spread.intervalUpper = interval.upper;
    spread.coverage = interval.coverage;
    return spread;
}

// A benchmark of the given sizes and teams, every cell `speedUp` times as
// fast as its serial time of 2 ms, with no runs on record.
BenchmarkResults benchmark(const std::vector<int>& sizes, const std::vector<int>& teams,
                           double speedUp) {
    BenchmarkResults r;
    r.name = "pi";
    r.title = "pi";
    r.sizeWords = "size (steps)";
    for (const int size : sizes)
        for (const int team : teams)
            r.measurements.push_back(Measurement{team, size, 0.002 / speedUp, speedUp, 0});
    return r;
}

Machine processors(int nbProcessors) {
    Machine machine;
    machine.nbProcessors = nbProcessors;
    machine.binding = "true";
    return machine;
}

std::string speedUpCommands(const ChartPlan& plan) {
    const auto start = plan.commands.find("_speedup.png");
    return plan.commands.substr(start, plan.commands.find("_efficiency.png") - start);
}

std::string timeCommands(const ChartPlan& plan) {
    return plan.commands.substr(plan.commands.find("_time.png"));
}

// Ten lines of neighbouring colours cannot be told apart: the speed-up chart
// draws the smallest, a middle and the largest size, says which each line is,
// and says in its title that the efficiency chart has every size.
TEST(SpeedUpChart, DrawsTheSmallestAMiddleAndTheLargestSizeAndSaysWhichTheyAre) {
    struct Case {
        std::vector<int> sizes;
        std::vector<std::string> titles;
        bool saysWhy;
    };
    const Case cases[] = {
        {{1000}, {"size 1000'"}, false},
        {{1000, 2000}, {"size 1000 (smallest)'", "size 2000 (largest)'"}, false},
        {{10, 20, 30}, {"size 10 (smallest)'", "size 20 (middle)'", "size 30 (largest)'"}, false},
        {{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000},
         {"size 100 (smallest)'", "size 600 (middle)'", "size 1000 (largest)'"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sizes.size()) + " sizes");
        const ChartPlan plan = planCharts(benchmark(c.sizes, {2, 3}, 1.5), processors(2), "work");
        const std::string commands = speedUpCommands(plan);
        std::size_t nbLines = 0;
        for (auto at = commands.find("_speedup.dat' index "); at != std::string::npos;
             at = commands.find("_speedup.dat' index ", at + 1))
            ++nbLines;
        EXPECT_EQ(nbLines, c.titles.size());
        for (const std::string& title : c.titles) {
            EXPECT_NE(commands.find("title '" + title), std::string::npos) << commands;
            const std::string size = title.substr(5, title.find_first_of(" '", 5) - 5);
            EXPECT_NE(plan.dataFiles.at(0).content.find("# size " + size + ":"), std::string::npos);
        }
        EXPECT_EQ(commands.find(": speed-up against team size at 3 of the " +
                                std::to_string(c.sizes.size()) + " sizes (all " +
                                std::to_string(c.sizes.size()) + ": efficiency chart)'") !=
                      std::string::npos,
                  c.saysWhy)
            << commands;
        // The heat map still has a row for every size.
        EXPECT_EQ(std::count(plan.dataFiles.at(1).content.begin(),
                             plan.dataFiles.at(1).content.end(), '\n'),
                  static_cast<long>(1 + 2 * c.sizes.size()));
    }
}

// The speed-up axis ends a little above the highest figure or bar drawn, and
// rises to the ideal only where the ideal is within reach of them: neither a
// far ideal nor a fixed scale leaves the figures in the bottom of the chart.
TEST(SpeedUpChart, AxisFitsTheFiguresAndBarsDrawn) {
    struct Case {
        const char* name;
        double speedUp;            // of every cell
        std::vector<double> runs;  // of the 2-thread cell, ms; the serial runs take 2 ms
        int nbProcessors;
        const char* range;
    };
    const Case cases[] = {
        {"above the ideal", 2.1, {}, 2, "set yrange [0:2.3]\n"},
        {"ideal within reach", 1.7, {}, 2, "set yrange [0:2.2]\n"},
        {"ideal out of reach", 1.2, {}, 2, "set yrange [0:1.3]\n"},
        {"far ideal of many processors", 2.1, {}, 64, "set yrange [0:2.3]\n"},
        {"slower than serial: the line of serial speed stays in",
         0.5,
         {},
         2,
         "set yrange [0:1.1]\n"},
        // The bar's top: 2 ms over the lowest of the five runs, 0.7 ms.
        {"a bar above the figures", 2.0, {0.7, 1.0, 1.0, 1.0, 1.1}, 2, "set yrange [0:3.1]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BenchmarkResults r = benchmark({1000}, {2, 3}, c.speedUp);
        if (!c.runs.empty()) {
            std::vector<double> seconds;
            for (const double ms : c.runs) seconds.push_back(ms / 1000);
            r.runs[{1000, 2}] = spreadOf(seconds);
            r.serialRuns[1000] = spreadOf({0.002, 0.002, 0.002, 0.002, 0.002});
        }
        const std::string commands =
            speedUpCommands(planCharts(r, processors(c.nbProcessors), "work"));
        EXPECT_NE(commands.find(c.range), std::string::npos) << commands;
    }
}

// The time axis holds what is drawn, the medians and their intervals, not a
// far run the interval leaves out.
TEST(TimeChart, AxisFitsTheMediansAndTheirIntervalsNotTheSlowestRun) {
    BenchmarkResults r = benchmark({1000, 2000}, {2}, 1.5);
    // Of nine runs, the interval leaves out the fastest and the slowest.
    r.runs[{1000, 2}] =
        spreadOf({0.0012, 0.0013, 0.0013, 0.0014, 0.0015, 0.0016, 0.0017, 0.0018, 0.020});
    r.serialRuns[1000] = spreadOf({0.002, 0.002, 0.002, 0.002, 0.002});
    const std::string commands = timeCommands(planCharts(r, processors(2), "work"));
    // The serial 2 ms is the highest drawn: 2 x 1.08.
    EXPECT_NE(commands.find("set yrange [0:2.16]\n"), std::string::npos) << commands;
    EXPECT_NE(commands.find("time of one run (ms)"), std::string::npos);
}

// The subtitle states how sure the bars drawn really are: five runs bound
// their median at 93.75%, and a speed-up's bar gives up the shortfalls of its
// serial and its parallel runs together.
TEST(ChartBars, SayHowSureTheBarsDrawnAre) {
    const std::vector<double> five{0.0010, 0.0011, 0.0012, 0.0013, 0.0014};
    const std::vector<double> nine{0.0010, 0.0011, 0.0012, 0.0013, 0.0014,
                                   0.0015, 0.0016, 0.0017, 0.0018};
    struct Case {
        const char* name;
        std::vector<double> serialRuns;
        std::vector<double> teamRuns;  // of both teams, unless the second's are given
        std::vector<double> secondTeamRuns;
        bool means;
        const char* speedUpWords;
        const char* timeWords;
    };
    const Case cases[] = {
        {"five runs each",
         five,
         five,
         {},
         false,
         "; bars: interval of the median, 87.5% sure",
         "; bars: interval of the median, 93.75% sure"},
        {"nine serial runs, five and nine of the teams", nine, five, nine, false,
         "; bars: interval of the median, 89.84–92.18% sure",
         "; bars: interval of the median, 93.75–96.09% sure"},
        {"a file of means",
         five,
         five,
         {},
         true,
         "; bars: the fastest and the slowest run",
         "; bars: the fastest and the slowest run"},
        {"single runs", {0.002}, {0.001}, {}, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BenchmarkResults r = benchmark({1000}, {2, 3}, 1.5);
        r.writtenWithMeans = c.means;
        r.serialRuns[1000] = spreadOf(c.serialRuns);
        r.runs[{1000, 2}] = spreadOf(c.teamRuns);
        r.runs[{1000, 3}] = spreadOf(c.secondTeamRuns.empty() ? c.teamRuns : c.secondTeamRuns);
        const ChartPlan plan = planCharts(r, processors(2), "work");
        for (const auto& [commands, words] : {std::pair{speedUpCommands(plan), c.speedUpWords},
                                              std::pair{timeCommands(plan), c.timeWords}}) {
            if (words == nullptr) {
                EXPECT_EQ(commands.find("bars:"), std::string::npos) << commands;
                EXPECT_EQ(commands.find("yerrorlines"), std::string::npos);
            } else {
                EXPECT_NE(commands.find(std::string(words) + "'"), std::string::npos) << commands;
                EXPECT_NE(commands.find("yerrorlines"), std::string::npos);
            }
        }
    }
}

// The models are lines without marks, dotted or dash-dotted, and their key
// says they are models; a bandwidth that falls with a team is said to.
TEST(SpeedUpChart, ModelsAreMarkedAsModelsAndSayWhenATeamMovesLessThanOneThread) {
    struct Case {
        std::map<int, double> bandwidth;  // GB/s by team
        const char* title;
    };
    const Case cases[] = {
        {{{1, 10.0}, {2, 16.0}, {3, 18.0}}, "title 'model: bandwidth B(p)/B(1) at 11184810'"},
        {{{1, 10.0}, {2, 8.0}, {3, 12.0}},
         "title 'model: bandwidth B(p)/B(1) at 11184810; below 1 at p = 2'"},
        {{{1, 10.0}, {2, 8.0}, {3, 9.0}, {4, 11.0}, {5, 9.5}},
         "title 'model: bandwidth B(p)/B(1) at 11184810; below 1 at p = 2–3, 5'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        BenchmarkResults r = benchmark({1000}, {2, 3}, 1.5);
        r.name = "vector";
        MeasuredLimits limits;
        limits.forkJoinLoop = {{2, 1.0}, {3, 1.0}, {4, 1.0}, {5, 1.0}};
        limits.bandwidth[11184810] = c.bandwidth;
        const std::string commands = speedUpCommands(planCharts(r, processors(2), "work", &limits));
        EXPECT_NE(commands.find(c.title), std::string::npos) << commands;
        EXPECT_NE(commands.find("_model.dat' index 0 using 1:2 with lines linewidth 1 dashtype 3 "),
                  std::string::npos);
        EXPECT_NE(commands.find("_model.dat' index 1 using 1:2 with lines linewidth 1 dashtype 4 "),
                  std::string::npos);
        EXPECT_NE(commands.find("title 'model: ideal with the measured fork/join (dotted)'"),
                  std::string::npos);
    }
}

// The key sits above the plot, boxed, under a heading that names it, so that
// it cannot be read as a second label of the x axis below.
TEST(ChartKey, StandsApartFromTheAxisLabel) {
    const ChartPlan plan = planCharts(benchmark({1000, 2000}, {2, 3}, 1.5), processors(2), "work");
    for (const std::string& commands : {speedUpCommands(plan), timeCommands(plan)}) {
        EXPECT_NE(commands.find("set key outside top center"), std::string::npos) << commands;
        EXPECT_NE(commands.find(" box "), std::string::npos);
        EXPECT_NE(commands.find("title 'key: lines by "), std::string::npos);
        EXPECT_EQ(commands.find("below"), std::string::npos);
    }
}

}  // namespace
