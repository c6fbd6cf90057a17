/*
 * Sorts one size's measurements into two maps by R and pairs the speed-ups of each R found in
 * both, in ascending order of R.
 */
#include "report/analysis/ranks_against_threads.h"

#include <map>

std::vector<RanksAgainstThreads> ranksAgainstThreads(const RankResults& results, int size) {
    std::map<int, double> overRanks;    // R ranks x 1 thread, by R
    std::map<int, double> overThreads;  // 1 rank x R threads, by R
    for (const auto& m : results.measurements) {
        if (m.size != size) continue;
        if (m.nbThreads == 1) overRanks[m.nbRanks] = m.speedUp;
        // Not an else: one rank of one thread belongs in both maps. A repeated measurement
        // replaces the earlier one.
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
