#include "report/charts/benchmark_charts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

#include "harness/text_format.h"
#include "report/analysis/figure_intervals.h"
#include "report/analysis/limit_model.h"
#include "report/analysis/speedup_analysis.h"
#include "report/charts/gnuplot.h"

namespace {

// At most `most` of `all`, evenly spaced, the first and the last among them.
std::vector<int> evenlyPicked(const std::vector<int>& all, std::size_t most) {
    if (all.size() <= most) return all;
    std::vector<int> picked;
    for (std::size_t i = 0; i < most; ++i) {
        const std::size_t at = (i * (all.size() - 1) + (most - 1) / 2) / (most - 1);
        picked.push_back(all[at]);
    }
    return picked;
}

// A tic at every team size only while there are few enough to read side by
// side; beyond, gnuplot spaces them.
std::string teamTics(int fewest, int most) {
    return most - fewest <= mostTicsAtEveryTeam ? "set xtics 1\n" : "set xtics\n";
}

struct Frame {
    int fewestThreads;
    int mostThreads;
    bool oversubscribed;     // some team had more threads than processors
    std::vector<int> sizes;  // those drawn as lines or rows: all, or as many as can be told apart
    std::vector<int> teams;  // likewise
    std::vector<int> speedUpSizes;  // the smallest, a middle one and the largest
};

Frame frameOf(const BenchmarkResults& results, int nbProcessors) {
    const std::vector<int> teams = results.teamSizes();
    return Frame{teams.front(),
                 teams.back(),
                 isOversubscribed(teams.back(), nbProcessors),
                 evenlyPicked(results.sizes(), mostChartLines),
                 evenlyPicked(teams, mostChartLines),
                 evenlyPicked(results.sizes(), speedUpChartSizes)};
}

struct BySize {
    bool operator()(const Measurement& m, int size) const { return m.size < size; }
    bool operator()(int size, const Measurement& m) const { return size < m.size; }
};

// The measurements of one size, by team size: found by halving, so that the
// work per size does not grow with the number of sizes.
std::pair<std::vector<Measurement>::const_iterator, std::vector<Measurement>::const_iterator>
rowsOfSize(const BenchmarkResults& results, int size) {
    return std::equal_range(results.measurements.begin(), results.measurements.end(), size,
                            BySize{});
}

std::string shownWords(const std::vector<int>& shown, std::size_t all, const char* what) {
    if (shown.size() == all) return "";
    return std::to_string(shown.size()) + " of the " + std::to_string(all) + " " + what +
           ", evenly spaced";
}

// A bar around a drawn figure: its ends, and how sure they are to hold the
// median (0: the fastest and the slowest run of a file of means, which has no
// median to bound).
struct Bar {
    double low;
    double high;
    double coverage;
};

// The speed-up's bar: the interval of its median from the serial and the
// parallel runs together, the one the tables quote. None for a single run.
std::optional<Bar> speedUpBar(const BenchmarkResults& results, const Measurement& m) {
    if (results.writtenWithMeans) {
        const auto spread = results.runs.find({m.size, m.nbThreads});
        if (spread == results.runs.end() || spread->second.fastest <= 0) return std::nullopt;
        const double serialTime = serialTimeOf(results, m.size);
        return Bar{serialTime / spread->second.slowest, serialTime / spread->second.fastest, 0};
    }
    const auto interval = cellIntervals(results, m.size, m.nbThreads).speedUp;
    if (!interval || interval->coverage <= 0) return std::nullopt;
    return Bar{interval->lower, interval->upper, interval->coverage};
}

// The time's bar: the interval of the median of the cell's runs.
std::optional<Bar> timeBar(const BenchmarkResults& results, const Measurement& m) {
    if (results.writtenWithMeans) {
        const auto spread = results.runs.find({m.size, m.nbThreads});
        if (spread == results.runs.end() || spread->second.fastest <= 0) return std::nullopt;
        return Bar{spread->second.fastest, spread->second.slowest, 0};
    }
    const auto interval = cellIntervals(results, m.size, m.nbThreads).parallelTime;
    if (!interval || interval->coverage <= 0) return std::nullopt;
    return Bar{interval->lower, interval->upper, interval->coverage};
}

// How sure the bars of one chart are, said with the figures of the bars
// drawn: fewer than six runs cannot reach 95%, and a speed-up's interval
// gives up the shortfalls of both its serial and its parallel runs.
struct BarCoverage {
    double lowest = 1;
    double highest = 0;
    bool extremes = false;
    bool any = false;

    void take(const Bar& bar) {
        any = true;
        if (bar.coverage <= 0) {
            extremes = true;
            return;
        }
        lowest = std::min(lowest, bar.coverage);
        highest = std::max(highest, bar.coverage);
    }

    std::string words() const {
        if (!any) return "";
        if (extremes) return "; bars: the fastest and the slowest run";
        // Rounded down: a bar is never said to be surer than it is.
        const auto percent = [](double coverage) {
            return printed("%g", std::floor(coverage * 10000 + 1e-6) / 100);
        };
        const std::string low = percent(lowest);
        const std::string high = percent(highest);
        return "; bars: interval of the median, " + low + (low == high ? "" : "–" + high) +
               "% sure";
    }
};

// The speed-up chart's lines, with what its axis and its subtitle need: the
// highest figure or bar end drawn, and how sure the bars are.
struct SpeedUpLines {
    DataFile data;
    double highest = 0;
    BarCoverage coverage;
};

SpeedUpLines speedUpData(const BenchmarkResults& results, const Frame& frame) {
    SpeedUpLines lines;
    std::string& content = lines.data.content;
    for (const int size : frame.speedUpSizes) {
        content += "# size " + std::to_string(size) + ": threads, speed-up, lowest, highest\n";
        const auto [first, last] = rowsOfSize(results, size);
        for (auto row = first; row != last; ++row) {
            const Measurement& m = *row;
            double lowest = m.speedUp;
            double highest = m.speedUp;
            if (const std::optional<Bar> bar = speedUpBar(results, m)) {
                lowest = bar->low;
                highest = bar->high;
                lines.coverage.take(*bar);
            }
            lines.highest = std::max({lines.highest, m.speedUp, highest});
            content += std::to_string(m.nbThreads) + " " + gnuplotNumber(m.speedUp) + " " +
                       gnuplotNumber(lowest) + " " + gnuplotNumber(highest) + "\n";
        }
        content += "\n\n";
    }
    lines.data.name = results.name + "_speedup.dat";
    return lines;
}

// The ideal the report judges this benchmark's figures by (testedIdeal): a
// chart that drew another would show a figure above a line it was never held to.
TestedIdeal chartIdeal(const BenchmarkResults& results, int nbThreads, int nbProcessors,
                       bool unbound) {
    return testedIdeal(results.staticBlocks(), unbound, nbThreads, nbProcessors);
}

DataFile idealData(const BenchmarkResults& results, const Frame& frame, int nbProcessors,
                   bool unbound) {
    const bool staticBlocks = chartIdeal(results, 1, nbProcessors, unbound).staticBlocks;
    std::string content = std::string("# threads, ideal speed-up ") +
                          (staticBlocks ? "p / ceil(p / processors)" : "min(p, processors)") + "\n";
    for (int p = std::min(1, frame.fewestThreads); p <= frame.mostThreads; ++p) {
        content += std::to_string(p) + " " +
                   gnuplotNumber(chartIdeal(results, p, nbProcessors, unbound).value) + "\n";
    }
    return DataFile{results.name + "_ideal.dat", content};
}

// The chart's key for that ideal, with what makes it the one: equal static
// blocks on bound threads, or a team the system may even out.
std::string idealTitle(const BenchmarkResults& results, const Machine& machine) {
    const std::string processorCount = std::to_string(machine.nbProcessors);
    if (chartIdeal(results, 1, machine.nbProcessors, !machine.bound()).staticBlocks)
        return "ideal: p / ceil(p / " + processorCount + "), static blocks, bound";
    const char* why = !results.staticBlocks()
                          ? "no static blocks declared"
                          : (machine.unbound() ? "threads not bound" : "binding not on record");
    return "ideal: min(p, " + processorCount + "), " + why;
}

// The modelled speed-ups: for each size drawn, the static-block ideal of the
// project's own loops slowed by the measured fork/join cost of each team; then, for the vector
// addition, one block per size the bandwidth was measured at, B(p) / B(1).
struct ModelLines {
    DataFile data;
    std::size_t nbForkJoin = 0;       // blocks, one per size drawn
    std::vector<int> bandwidthSizes;  // one block each, after those
    // By size, the teams that moved fewer bytes a second than one thread.
    std::map<int, std::vector<int>> slowerThanSerial;
};

ModelLines modelLines(const BenchmarkResults& results, const Frame& frame, int nbProcessors,
                      const MeasuredLimits& limits) {
    ModelLines lines;
    std::string& content = lines.data.content;
    for (const int size : frame.speedUpSizes) {
        const double serialTime = serialTimeOf(results, size);
        content += "# size " + std::to_string(size) + ": threads, ideal with fork/join\n";
        const auto [first, last] = rowsOfSize(results, size);
        for (auto row = first; row != last; ++row) {
            const std::optional<double> cost = forkJoinSeconds(results, limits, row->nbThreads);
            if (!cost) continue;
            content += std::to_string(row->nbThreads) + " " +
                       gnuplotNumber(forkJoinModel(
                           serialTime, idealSpeedUp(row->nbThreads, nbProcessors), *cost)) +
                       "\n";
        }
        content += "\n\n";
        ++lines.nbForkJoin;
    }
    if (results.name == "vector") {
        for (const auto& [size, teams] : limits.bandwidth) {
            const auto serial = teams.find(1);
            if (serial == teams.end()) continue;
            content += "# bandwidth at " + std::to_string(size) + ": threads, B(p) / B(1)\n";
            for (const auto& [team, gigabytes] : teams) {
                content +=
                    std::to_string(team) + " " + gnuplotNumber(gigabytes / serial->second) + "\n";
                if (gigabytes < serial->second) lines.slowerThanSerial[size].push_back(team);
            }
            content += "\n\n";
            lines.bandwidthSizes.push_back(size);
        }
    }
    lines.data.name = results.name + "_model.dat";
    return lines;
}

// Team sizes as runs of neighbours: "2", "2, 4", "3–9", "2, 5–7".
std::string teamRanges(const std::vector<int>& teams) {
    std::string text;
    for (std::size_t first = 0; first < teams.size();) {
        std::size_t last = first;
        while (last + 1 < teams.size() && teams[last + 1] == teams[last] + 1) ++last;
        text += (text.empty() ? "" : ", ") + std::to_string(teams[first]) +
                (last == first ? "" : "–" + std::to_string(teams[last]));
        first = last + 1;
    }
    return text;
}

// The models are thin and dotted or dash-dotted, without marks, so that no
// one takes them for measurements; each key entry starts with "model".
std::string modelCommands(const ModelLines& lines, const std::filesystem::path& model) {
    std::string c;
    const std::string file = gnuplotQuoted(model.string());
    for (std::size_t i = 0; i < lines.nbForkJoin; ++i) {
        c += ", \\\n     " + file + " index " + std::to_string(i) +
             " using 1:2 with lines linewidth 1 dashtype 3 lc rgb '" +
             lineColour(i, lines.nbForkJoin) + "' " +
             (i == 0 ? "title 'model: ideal with the measured fork/join (dotted)'" : "notitle");
    }
    for (std::size_t i = 0; i < lines.bandwidthSizes.size(); ++i) {
        const int size = lines.bandwidthSizes[i];
        std::string title = "model: bandwidth B(p)/B(1) at " + std::to_string(size);
        // A team slower than one thread at moving memory is no slip of the
        // chart: the key says so, rather than leave a reader to doubt the line.
        const auto slower = lines.slowerThanSerial.find(size);
        if (slower != lines.slowerThanSerial.end()) {
            title += "; below 1 at p = " + teamRanges(slower->second);
        }
        c += ", \\\n     " + file + " index " + std::to_string(lines.nbForkJoin + i) +
             " using 1:2 with lines linewidth 1 dashtype 4 lc rgb '" +
             (i % 2 == 0 ? "#b2182b" : "#e08214") + "' title " + gnuplotQuoted(title);
    }
    return c;
}

// Which size a line of the speed-up chart is: its place among the sizes,
// when only some are drawn.
std::string sizeRole(std::size_t index, std::size_t nbDrawn, std::size_t nbSizes) {
    if (nbDrawn == nbSizes && nbSizes <= 1) return "";
    if (index == 0) return " (smallest)";
    if (index + 1 == nbDrawn) return " (largest)";
    return nbDrawn == 3 ? " (middle)" : "";
}

// The top of the speed-up axis: a small margin over the highest figure or bar
// drawn, and over the ideal where it is within reach of them. A far ideal (many
// processors, a loop that gains little) leaves through the top rather than
// press the measurements into the bottom of the chart; the line of serial
// speed always stays inside.
double speedUpAxisTop(double highestDrawn, double highestIdeal) {
    double top = std::max(highestDrawn, 1.0);
    if (highestIdeal <= top * idealWithinReach) top = std::max(top, highestIdeal);
    return std::ceil(top * 1.08 * 10) / 10;
}

std::string speedUpCommands(const BenchmarkResults& results, const Machine& machine,
                            const Frame& frame, const SpeedUpLines& lines,
                            const std::filesystem::path& data, const std::filesystem::path& ideal,
                            const std::string& models) {
    const int nbProcessors = machine.nbProcessors;
    const bool unbound = !machine.bound();
    const std::string processors = std::to_string(nbProcessors) + " processors";
    const std::vector<int>& sizes = frame.speedUpSizes;
    const std::size_t nbSizes = results.sizes().size();
    // Ten lines in neighbouring colours cannot be told apart: the chart draws
    // the ends and the middle of the range, the efficiency map every size.
    const std::string which = sizes.size() == nbSizes
                                  ? ""
                                  : " at " + std::to_string(sizes.size()) + " of the " +
                                        std::to_string(nbSizes) + " sizes (all " +
                                        std::to_string(nbSizes) + ": efficiency chart)";
    std::string c =
        twoLineTitle(results.title + ": speed-up against team size" + which,
                     (frame.oversubscribed ? "shaded: more threads than the " + processors
                                           : "no team outnumbers the " + processors) +
                         "; grey line: as fast as serial" + lines.coverage.words());
    c += "set xlabel 'threads in the team (p)'\n";
    c += "set ylabel 'speed-up (serial time / parallel time)'\n";
    c += "set xrange [" + gnuplotNumber(std::min(1, frame.fewestThreads) - 0.5) + ":" +
         gnuplotNumber(frame.mostThreads + 0.5) + "]\n";
    c += teamTics(std::min(1, frame.fewestThreads), frame.mostThreads);
    double highestIdeal = 0;
    for (int p = std::min(1, frame.fewestThreads); p <= frame.mostThreads; ++p)
        highestIdeal = std::max(highestIdeal, chartIdeal(results, p, nbProcessors, unbound).value);
    c += "set yrange [0:" + gnuplotNumber(speedUpAxisTop(lines.highest, highestIdeal)) +
         "]\nset grid ytics\n";
    c += keyApart("key: lines by " + results.sizeWords);
    if (frame.oversubscribed) {
        c += "set object 1 rectangle from first " + gnuplotNumber(nbProcessors + 0.5) +
             ", graph 0 to graph 1, graph 1 behind fillcolor rgb '#e8e8e8' fillstyle solid "
             "noborder\n";
    }
    c += "set arrow 1 from graph 0, first 1 to graph 1, first 1 nohead linewidth 1.5 lc rgb "
         "'#999999'\n";

    // The ideal is a saw-tooth of whole teams: drawn through its points at
    // every team size, not as a curve between them.
    c += "plot " + gnuplotQuoted(ideal.string()) +
         " using 1:2 with lines dashtype 2 linewidth 2 lc rgb '#333333' title " +
         gnuplotQuoted(idealTitle(results, machine));
    const std::string style =
        lines.coverage.any ? "using 1:2:3:4 with yerrorlines" : "using 1:2 with linespoints";
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        c += ", \\\n     " + gnuplotQuoted(data.string()) + " index " + std::to_string(i) + " " +
             style + " linewidth 2 pointtype 7 pointsize 0.8 lc rgb '" +
             lineColour(i, sizes.size()) + "' title " +
             gnuplotQuoted("size " + std::to_string(sizes[i]) + sizeRole(i, sizes.size(), nbSizes));
    }
    return c + models + "\n";
}

DataFile efficiencyData(const BenchmarkResults& results, const Frame& frame) {
    std::string content = "# column of the team, row of the size, efficiency\n";
    for (std::size_t row = 0; row < frame.sizes.size(); ++row) {
        const auto [first, last] = rowsOfSize(results, frame.sizes[row]);
        for (auto m = first; m != last; ++m) {
            const auto column =
                std::lower_bound(frame.teams.begin(), frame.teams.end(), m->nbThreads);
            if (column == frame.teams.end() || *column != m->nbThreads) continue;
            content += std::to_string(column - frame.teams.begin()) + " " + std::to_string(row) +
                       " " + gnuplotNumber(m->speedUp / m->nbThreads) + "\n";
        }
    }
    return DataFile{results.name + "_efficiency.dat", content};
}

std::string efficiencyCommands(const BenchmarkResults& results, int nbProcessors,
                               const Frame& frame, const std::filesystem::path& data,
                               double highestEfficiency) {
    const std::vector<int>& sizes = frame.sizes;
    const std::vector<int>& teams = frame.teams;
    double highest = std::max(1.0, highestEfficiency);
    for (const auto& m : results.measurements) highest = std::max(highest, m.speedUp / m.nbThreads);
    // Columns are the teams drawn, in order; the dividing line goes after the
    // last of them that has a processor per thread, when it falls between two.
    const auto fitting = std::upper_bound(teams.begin(), teams.end(), nbProcessors) - teams.begin();
    const bool dividingLine = frame.oversubscribed && fitting > 0;
    std::string shown = shownWords(sizes, results.sizes().size(), "sizes");
    const std::string shownTeams = shownWords(teams, results.teamSizes().size(), "team sizes");
    if (!shownTeams.empty()) shown += (shown.empty() ? "" : "; ") + shownTeams;
    std::string c = twoLineTitle(
        results.title + ": parallel efficiency (speed-up / threads)" +
            (shown.empty() ? "" : " (" + shown + ")"),
        "1 means every thread fully used" +
            std::string(dividingLine ? "; right of the dashed line: more threads than the " +
                                           std::to_string(nbProcessors) + " processors"
                                     : ""));
    c += "set xlabel 'threads in the team (p)'\n";
    c += "set ylabel " + gnuplotQuoted(results.sizeWords) + "\n";
    c += "set xrange [-0.5:" + gnuplotNumber(teams.size() - 0.5) + "]\n";
    c += "set yrange [-0.5:" + gnuplotNumber(sizes.size() - 0.5) + "]\n";
    c += "set xtics scale 0 (";
    for (std::size_t i = 0; i < teams.size(); ++i) {
        c += (i > 0 ? ", '" : "'") + std::to_string(teams[i]) + "' " + std::to_string(i);
    }
    c += ")\nset ytics scale 0 (";
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        c += (i > 0 ? ", '" : "'") + std::to_string(sizes[i]) + "' " + std::to_string(i);
    }
    c += ")\n";
    c += "set cbrange [0:" + gnuplotNumber(std::ceil(highest * 10) / 10) + "]\n";
    c += "set cblabel 'efficiency'\n";
    c += "set palette defined (0 '#fff7bc', 0.5 '#7fcdbb', 1 '#2c7fb8')\n";
    c += "unset key\n";
    if (dividingLine) {
        c += "set arrow 1 from first " + gnuplotNumber(fitting - 0.5) + ", graph 0 to first " +
             gnuplotNumber(fitting - 0.5) +
             ", graph 1 nohead front linewidth 2 dashtype 2 lc rgb '#000000'\n";
    }
    const std::string file = gnuplotQuoted(data.string());
    c += "plot " + file +
         " using 1:2:(0.5):(0.5):3 with boxxyerror fillstyle solid 1.0 noborder lc palette, \\\n"
         "     " +
         file + " using 1:2:(sprintf('%.2f', $3)) with labels font ',10'\n";
    return c;
}

struct TimeUnit {
    double perSecond;
    const char* name;
};

TimeUnit timeUnitFor(double longest) {
    if (longest < 1e-3) return {1e6, "µs"};
    if (longest < 1) return {1e3, "ms"};
    return {1, "s"};
}

// The times drawn, with the range the axis has to hold (seconds): the serial
// time of every size, and of the teams drawn their medians and bars.
struct TimeLines {
    double shortest = std::numeric_limits<double>::infinity();
    double longest = 0;
    BarCoverage coverage;

    void take(double seconds) {
        shortest = std::min(shortest, seconds);
        longest = std::max(longest, seconds);
    }
    // A log axis spreads out times that span more than a decade; it cannot
    // show a time of zero.
    bool logarithmic() const { return shortest > 0 && longest / shortest > 10; }
};

TimeLines timeLines(const BenchmarkResults& results, const Frame& frame) {
    TimeLines lines;
    for (const int size : results.sizes()) lines.take(serialTimeOf(results, size));
    for (const auto& m : results.measurements) {
        if (!std::binary_search(frame.teams.begin(), frame.teams.end(), m.nbThreads)) continue;
        lines.take(m.executionTime);
        if (const std::optional<Bar> bar = timeBar(results, m)) {
            lines.take(bar->low);
            lines.take(bar->high);
            lines.coverage.take(*bar);
        }
    }
    return lines;
}

DataFile timeData(const BenchmarkResults& results, const Frame& frame, const TimeUnit& unit) {
    std::string content = "# serial: size, time\n";
    for (const int size : results.sizes()) {
        content += std::to_string(size) + " " +
                   gnuplotNumber(serialTimeOf(results, size) * unit.perSecond) + "\n";
    }
    // One pass over the rows, each to the block of its team.
    std::map<int, std::string> blocks;
    for (const int team : frame.teams)
        blocks[team] = "\n\n# " + std::to_string(team) + " threads: size, time, lowest, highest\n";
    for (const auto& m : results.measurements) {
        const auto block = blocks.find(m.nbThreads);
        if (block == blocks.end()) continue;
        double lowest = m.executionTime;
        double highest = m.executionTime;
        if (const std::optional<Bar> bar = timeBar(results, m)) {
            lowest = bar->low;
            highest = bar->high;
        }
        block->second += std::to_string(m.size) + " " +
                         gnuplotNumber(m.executionTime * unit.perSecond) + " " +
                         gnuplotNumber(lowest * unit.perSecond) + " " +
                         gnuplotNumber(highest * unit.perSecond) + "\n";
    }
    for (const auto& [team, text] : blocks) content += text;
    return DataFile{results.name + "_time.dat", content};
}

std::string timeCommands(const BenchmarkResults& results, const Frame& frame, const TimeUnit& unit,
                         const TimeLines& range, const std::filesystem::path& data) {
    const bool logarithmic = range.logarithmic();
    const std::string shown = shownWords(frame.teams, results.teamSizes().size(), "team sizes");
    std::string c = twoLineTitle(
        results.title + ": execution time against problem size" +
            (shown.empty() ? "" : " (" + shown + ")"),
        std::string(results.writtenWithMeans ? "serial: one run; teams: mean of the runs"
                                             : "serial and teams: median of the runs") +
            range.coverage.words() + (logarithmic ? "; logarithmic time axis" : ""));
    c += "set xlabel " + gnuplotQuoted(results.sizeWords) + "\n";
    c += "set ylabel " + gnuplotQuoted(std::string("time of one run (") + unit.name + ")") + "\n";
    c += "set format x '%.0s%c'\nset grid\nset autoscale xfix\n";
    c += "set offsets graph 0.03, graph 0.03, 0, 0\n";
    // Gnuplot would round a log axis out to whole decades and leave most of
    // the chart empty: the range hugs the data instead.
    const double top = range.longest * unit.perSecond;
    if (logarithmic) {
        const double bottom = range.shortest * unit.perSecond / 1.25;
        c += "set logscale y\nset yrange [" + gnuplotNumber(bottom) + ":" +
             gnuplotNumber(top * 1.25) + "]\n";
        // Labels at 1, 2 and 5 of every decade: a decade or two of data would
        // otherwise carry one or two labels. Many decades carry enough as they are.
        const int firstDecade = static_cast<int>(std::floor(std::log10(bottom)));
        const int lastDecade = static_cast<int>(std::ceil(std::log10(top * 1.25)));
        if (lastDecade - firstDecade <= 4) {
            std::string tics;
            for (int decade = firstDecade; decade <= lastDecade; ++decade) {
                for (const double step : {1.0, 2.0, 5.0}) {
                    tics +=
                        (tics.empty() ? "" : ", ") + gnuplotNumber(step * std::pow(10.0, decade));
                }
            }
            c += "set ytics (" + tics + ")\n";
        }
    } else {
        c += "set yrange [0:" + gnuplotNumber(top > 0 ? top * 1.08 : 1) + "]\n";
    }
    c += keyApart("key: lines by team");
    const std::string file = gnuplotQuoted(data.string());
    c += "plot " + file +
         " index 0 using 1:2 with linespoints linewidth 3 pointtype 5 lc rgb '#000000' title "
         "'serial'";
    const std::vector<int>& teams = frame.teams;
    const std::string style =
        range.coverage.any ? "using 1:2:3:4 with yerrorlines" : "using 1:2 with linespoints";
    for (std::size_t i = 0; i < teams.size(); ++i) {
        c += ", \\\n     " + file + " index " + std::to_string(i + 1) + " " + style +
             " linewidth 2 pointtype 7 pointsize 0.8 lc rgb '" + lineColour(i, teams.size()) +
             "' title '" + std::to_string(teams[i]) + " threads'";
    }
    return c + "\n";
}

}  // namespace

SharedScales sharedScales(const std::vector<BenchmarkResults>& benchmarks) {
    SharedScales scales;
    for (const BenchmarkResults& results : benchmarks) {
        for (const Measurement& m : results.measurements)
            scales.highestEfficiency = std::max(scales.highestEfficiency, m.speedUp / m.nbThreads);
    }
    return scales;
}

ChartPlan planCharts(const BenchmarkResults& results, const Machine& machine,
                     const std::filesystem::path& workDirectory, const MeasuredLimits* limits,
                     const SharedScales& scales) {
    const int nbProcessors = machine.nbProcessors;
    const Frame frame = frameOf(results, nbProcessors);
    ChartPlan plan;

    const TimeLines times = timeLines(results, frame);
    const TimeUnit unit = timeUnitFor(times.longest);
    SpeedUpLines speedUps = speedUpData(results, frame);
    plan.dataFiles = {speedUps.data, efficiencyData(results, frame), timeData(results, frame, unit),
                      idealData(results, frame, nbProcessors, !machine.bound())};
    const std::string shownSizes = shownWords(frame.sizes, results.sizes().size(), "sizes");
    const std::string shownTeams =
        shownWords(frame.teams, results.teamSizes().size(), "team sizes");
    if (!shownSizes.empty() || !shownTeams.empty()) {
        plan.note = results.name + " charts: lines for " + shownSizes +
                    (!shownSizes.empty() && !shownTeams.empty() ? "; for " : "") + shownTeams +
                    " (a chart tells at most " + std::to_string(mostChartLines) + " lines apart)";
    }
    std::string models;
    // The models stand on the project's own loops' regions and traffic.
    if (limits != nullptr && !results.ownKernel) {
        ModelLines lines = modelLines(results, frame, nbProcessors, *limits);
        models = modelCommands(lines, workDirectory / lines.data.name);
        plan.dataFiles.push_back(std::move(lines.data));
    }
    const std::string commands[] = {
        speedUpCommands(results, machine, frame, speedUps, workDirectory / plan.dataFiles[0].name,
                        workDirectory / plan.dataFiles[3].name, models),
        efficiencyCommands(results, nbProcessors, frame, workDirectory / plan.dataFiles[1].name,
                           scales.highestEfficiency),
        timeCommands(results, frame, unit, times, workDirectory / plan.dataFiles[2].name)};
    for (std::size_t i = 0; i < chartNames.size(); ++i) {
        const std::filesystem::path stem = workDirectory / (results.name + "_" + chartNames[i]);
        plan.commands += "reset\n" + pngOutput(stem.string() + ".png") + commands[i] +
                         svgOutput(stem.string() + ".svg");
        plan.files.push_back(results.name + "_" + chartNames[i] + ".png");
        plan.files.push_back(results.name + "_" + chartNames[i] + ".svg");
    }
    return plan;
}
