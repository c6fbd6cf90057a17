/*
 * Writes the text report of studies that vary both ranks and threads. A legend and the notes come
 * first, then one block per study: a headline, the spread of the runs, and for each size a table
 * followed by the reasons for its marks and the comparisons of ranks with threads. Measurements
 * drive the rows, while the maps of runs, keyed by size, ranks and threads, supply the intervals
 * and the disturbance checks. A study must hold at least one measurement, since its first is read
 * unchecked.
 */
#include "report/text/rank_summary.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "harness/measurement_bounds.h"
#include "harness/printable_text.h"
#include "harness/result_formats.h"
#include "harness/text_format.h"
#include "report/analysis/figure_intervals.h"
#include "report/analysis/limit_model.h"
#include "report/analysis/ranks_against_threads.h"
#include "report/text/spread_line.h"

namespace {

std::string comparisonLine(const RanksAgainstThreads& pair) {
    return printed("%s x 1 thread: %.2f, 1 rank x %s: %.2f",
                   plural(pair.nbWorkers, "rank", "ranks").c_str(), pair.rankSpeedUp,
                   plural(pair.nbWorkers, "thread", "threads").c_str(), pair.threadSpeedUp);
}

// The heading and the data rows share these widths, so the columns line up. The mark follows the
// last column and so shifts none of them. The last two columns are wide because a figure may carry
// its interval.
std::string tableRow(const std::string& ranks, const std::string& threads, const std::string& total,
                     const std::string& speedUp, const std::string& efficacity,
                     const char* mark = "") {
    return printed("%10s %10s %10s %20s %20s%s\n", ranks.c_str(), threads.c_str(), total.c_str(),
                   speedUp.c_str(), efficacity.c_str(), mark);
}

std::string teamWords(int nbRanks, int nbThreads) {
    return plural(nbRanks, "rank", "ranks") + " x " + plural(nbThreads, "thread", "threads");
}

// Looks up a team's runs by size, ranks and threads, in that order; swapping the last two would
// find another team. Null means no runs on record. The pointer leads into the map, so it is good
// only while the results live.
const RunSpread* spreadAt(const std::map<std::tuple<int, int, int>, RunSpread>& spreads, int size,
                          int nbRanks, int nbThreads) {
    const auto found = spreads.find({size, nbRanks, nbThreads});
    return found == spreads.end() ? nullptr : &found->second;
}

// Why the row of this team at this size is not to be trusted; nothing when
// its runs and its serial runs are as steady as the rule asks.
std::optional<std::string> disturbanceOf(const RankResults& results, int size, int nbRanks,
                                         int nbThreads) {
    // The serial runs are looked up under the same ranks and threads as the parallel ones: each
    // team has a serial baseline of its own, and either lookup may come back null.
    return disturbance(spreadAt(results.runs, size, nbRanks, nbThreads),
                       spreadAt(results.serialRuns, size, nbRanks, nbThreads),
                       teamWords(nbRanks, nbThreads));
}

// A row's speed-up above the ideal it is held to: the team's total of
// threads, since the processors of every rank's host are not on record and
// nothing does more than one unit of work per thread. Nothing when it is not
// above it by more than beyondTheIdeal.
std::optional<std::string> aboveIdealOf(const RankMeasurement& m) {
    const double ideal = m.totalThreads();
    // Written as a negated "greater than" so that a speed-up that is not a number also yields
    // nothing. For 2 ranks x 4 threads the ideal is 8, and the speed-up must exceed 8 times
    // beyondTheIdeal.
    if (!(m.speedUp > beyondTheIdeal * ideal)) return std::nullopt;
    return printed("above the ideal: %.2f, efficacity %.2f, above the ideal p %.2f (ranks x "
                   "threads); a disturbed serial baseline, or caches the ranks share out, can "
                   "explain it: look at the runs",
                   m.speedUp, m.speedUp / ideal, ideal);
}

// The row's speed-up and its efficacity, each with the interval of its median
// where the runs of the call that wrote the row are on record.
std::pair<std::string, std::string> figuresOf(const RankResults& results,
                                              const RankMeasurement& m) {
    const CellIntervals intervals = rankCellIntervals(results, m.size, m.nbRanks, m.nbThreads);
    const ShownFigure speedUp = shownWith(m.speedUp, intervals.speedUp, 1);
    // Efficacity is the speed-up divided by a constant, so its interval is the speed-up's with
    // both ends divided by the same total. With 2 ranks x 4 threads, 6.00 in 5.60 to 6.40 becomes
    // 0.75 in 0.70 to 0.80. An end that is absent stays absent.
    ShownFigure efficacity = speedUp;
    const double total = m.totalThreads();
    efficacity.central /= total;
    if (efficacity.low) *efficacity.low /= total;
    if (efficacity.high) *efficacity.high /= total;
    return {figureText(speedUp, 2), figureText(efficacity, 2)};
}

void writeStudy(std::ostream& out, const RankResults& results) {
    const std::vector<int> sizes = results.sizes();
    const std::vector<int> ranks = results.rankCounts();
    // The thread counts are scanned for their extremes, starting from the first measurement,
    // whereas the sizes and rank counts below are quoted by the first and last of their lists.
    int fewestThreads = results.measurements.front().nbThreads;
    int mostThreads = fewestThreads;
    for (const auto& m : results.measurements) {
        fewestThreads = std::min(fewestThreads, m.nbThreads);
        mostThreads = std::max(mostThreads, m.nbThreads);
    }
    out << "\n"
        << results.title << ": " << escapedControls(results.file.string()) << ", "
        << plural(static_cast<int>(results.measurements.size()), "measurement", "measurements")
        << ", " << sizeSpan(sizes.front(), sizes.back()) << ", "
        << span(ranks.front(), ranks.back(), "rank", "ranks") << ", teams of "
        << span(fewestThreads, mostThreads, "thread", "threads") << "\n";
    if (results.nbReplaced > 0) {
        out << "note: " << plural(results.nbReplaced, "row repeats", "rows repeat")
            << " an earlier measurement (first on line " << results.firstRepeatedLine
            << ", of line " << results.firstReplacedLine
            << "): measured again by a revisit at the end of the study, or a rank count run twice "
               "into the same files; the last row of each is used\n";
    }
    // One count per team and size that has runs. The spread line compares how many there are with
    // the number of measurements to tell whether some rows have no runs behind them.
    std::vector<int> nbRunsOfEach;
    for (const auto& [cell, spread] : results.runs) nbRunsOfEach.push_back(spread.nbRuns);
    // An empty path stands for no runs file and is turned into nullopt, which is what the spread
    // line tests. The false says that the rows are medians, not means.
    out << spreadLineOf(nbRunsOfEach, results.measurements.size(),
                        results.runsFile.empty()
                            ? std::nullopt
                            : std::optional<std::filesystem::path>(results.runsFile),
                        false, mpiRunsFileFormat.fileName)
        << "\n";
    // Set by a comparison at any size, so the closing line appears only when no size had one.
    bool compared = false;
    for (const int size : sizes) {
        out << "size " << size << ":\n";
        out << tableRow("ranks", "threads", "total", "speed-up", "efficacity");
        // Reasons are gathered while the rows are written and printed after the last row, so that
        // they don't break up the table.
        std::vector<std::string> disturbed;
        for (const auto& m : results.measurements) {
            if (m.size != size) continue;
            const std::optional<std::string> why =
                disturbanceOf(results, size, m.nbRanks, m.nbThreads);
            const auto [speedUp, efficacity] = figuresOf(results, m);
            const std::optional<std::string> above = aboveIdealOf(m);
            // The row has room for one mark, and a disturbance wins over a speed-up above the
            // ideal. The explanation of the latter is still added below, so a row with both gets
            // two lines under the table.
            out << tableRow(std::to_string(m.nbRanks), std::to_string(m.nbThreads),
                            std::to_string(m.totalThreads()), speedUp, efficacity,
                            why ? "  disturbed" : (above ? "  above the ideal" : ""));
            const std::string line = why ? "size " + std::to_string(size) + ": " +
                                               teamWords(m.nbRanks, m.nbThreads) + ": " + *why
                                         : std::string();
            // Two measurements of one team at one size can give the same reason; it is printed
            // once.
            if (why && std::find(disturbed.begin(), disturbed.end(), line) == disturbed.end())
                disturbed.push_back(line);
            if (above) {
                disturbed.push_back("size " + std::to_string(size) + ": " +
                                    teamWords(m.nbRanks, m.nbThreads) + ": " + *above);
            }
        }
        for (const std::string& line : disturbed) out << line << "\n";
        for (const RanksAgainstThreads& pair : ranksAgainstThreads(results, size)) {
            // A comparison is as steady as its weaker side, so both are checked: for R = 4, the
            // team of 4 ranks x 1 thread and that of 1 rank x 4 threads.
            const bool either = disturbanceOf(results, size, pair.nbWorkers, 1).has_value() ||
                                disturbanceOf(results, size, 1, pair.nbWorkers).has_value();
            out << "size " << size << ": " << comparisonLine(pair)
                << (either ? " (disturbed: run again)" : "") << "\n";
            compared = true;
        }
    }
    if (!compared) {
        out << "ranks against threads: no R was measured both as R ranks x 1 thread and as 1 "
               "rank x R threads\n";
    }
}

}  // namespace

void writeRankSummary(std::ostream& out, const std::vector<RankResults>& studies,
                      const std::vector<std::string>& notes) {
    out << "rank studies: speed-up against one process alone on the whole size; total: ranks x "
           "threads; efficacity: speed-up / total; [low, high]: the distribution-free interval of "
           "the median, where the runs are on record\n";
    for (const std::string& note : notes) out << escapedControls(note) << "\n";
    for (const auto& results : studies) writeStudy(out, results);
}
