#include "report/text/rank_summary.h"

#include <algorithm>
#include <map>
#include <string>

#include "harness/printable_text.h"
#include "harness/text_format.h"

namespace {

std::string comparisonLine(const RanksAgainstThreads& pair) {
    return printed("%s x 1 thread: %.2f, 1 rank x %s: %.2f",
                   plural(pair.nbWorkers, "rank", "ranks").c_str(), pair.rankSpeedUp,
                   plural(pair.nbWorkers, "thread", "threads").c_str(), pair.threadSpeedUp);
}

std::string tableRow(const std::string& ranks, const std::string& threads, const std::string& total,
                     const std::string& speedUp, const std::string& efficacity) {
    return printed("%10s %10s %10s %10s %11s\n", ranks.c_str(), threads.c_str(), total.c_str(),
                   speedUp.c_str(), efficacity.c_str());
}

void writeStudy(std::ostream& out, const RankResults& results) {
    const std::vector<int> sizes = results.sizes();
    const std::vector<int> ranks = results.rankCounts();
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
            << "): a rank count run twice into the same files; the last row of each is used\n";
    }
    bool compared = false;
    for (const int size : sizes) {
        out << "size " << size << ":\n";
        out << tableRow("ranks", "threads", "total", "speed-up", "efficacity");
        for (const auto& m : results.measurements) {
            if (m.size != size) continue;
            out << tableRow(std::to_string(m.nbRanks), std::to_string(m.nbThreads),
                            std::to_string(m.totalThreads()), printed("%.2f", m.speedUp),
                            printed("%.2f", m.speedUp / m.totalThreads()));
        }
        for (const RanksAgainstThreads& pair : ranksAgainstThreads(results, size)) {
            out << "size " << size << ": " << comparisonLine(pair) << "\n";
            compared = true;
        }
    }
    if (!compared) {
        out << "ranks against threads: no R was measured both as R ranks x 1 thread and as 1 "
               "rank x R threads\n";
    }
}

}  // namespace

std::vector<RanksAgainstThreads> ranksAgainstThreads(const RankResults& results, int size) {
    std::map<int, double> overRanks;    // R ranks x 1 thread, by R
    std::map<int, double> overThreads;  // 1 rank x R threads, by R
    for (const auto& m : results.measurements) {
        if (m.size != size) continue;
        if (m.nbThreads == 1) overRanks[m.nbRanks] = m.speedUp;
        if (m.nbRanks == 1) overThreads[m.nbThreads] = m.speedUp;
    }
    std::vector<RanksAgainstThreads> pairs;
    for (const auto& [nbWorkers, rankSpeedUp] : overRanks) {
        const auto threads = overThreads.find(nbWorkers);
        if (nbWorkers < 2 || threads == overThreads.end()) continue;
        pairs.push_back({size, nbWorkers, rankSpeedUp, threads->second});
    }
    return pairs;
}

void writeRankSummary(std::ostream& out, const std::vector<RankResults>& studies) {
    out << "rank studies: speed-up against one process alone on the whole size; total: ranks x "
           "threads; efficacity: speed-up / total\n";
    for (const auto& results : studies) writeStudy(out, results);
}
