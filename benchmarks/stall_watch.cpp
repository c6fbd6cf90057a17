/*
 * Keeps the median time of each serial size and each team cell filed so far, and decides from them
 * which cells look stalled. teamRuns updates one cell, then judges it and the same team's other
 * cells through stallOf, which changes nothing. A cell can be named only once a serial median of
 * its own size is stored.
 */
#include "benchmarks/stall_watch.h"

#include <omp.h>

#include <algorithm>

#include "harness/median.h"
#include "harness/stall_rule.h"

namespace {

double medianOf(const std::vector<TimedRun>& runs) {
    std::vector<double> seconds;
    for (const TimedRun& run : runs) seconds.push_back(run.seconds);
    return median(seconds);
}

}  // namespace

// A runtime that binds nothing reports false here, as it does with no
// binding asked for at all.
StallWatch::StallWatch()
    : nbProcessors(omp_get_num_procs()), unbound(omp_get_proc_bind() == omp_proc_bind_false) {}

void StallWatch::serialRuns(int size, const std::vector<TimedRun>& runs) {
    // Empty runs leave an earlier median in place, while a later filing of the same size replaces
    // it.
    if (!runs.empty()) serialMedians[size] = medianOf(runs);
}

// Being far above the serial time is required but not enough: switched-out runs or a flat time at
// another size must back it up, and when both do, their words are joined with "; ".
std::optional<std::string> StallWatch::stallOf(int size, int nbThreads, const Cell& cell) const {
    const auto serial = serialMedians.find(size);
    if (serial == serialMedians.end() || !farAboveSerial(cell.medianSeconds, serial->second))
        return std::nullopt;
    std::string evidence;
    if (mostRunsSwitchedOut(cell.nbSwitched, cell.nbCounted))
        evidence = switchedWords(cell.nbSwitched, cell.nbCounted);
    // The other size whose serial time is the most apart from this one's.
    double widest = 0;
    std::string flat;
    // Keys sort by team, then size, so the walk starts at this team's smallest size and ends at
    // the first key of another team.
    for (auto other = teams.lower_bound({nbThreads, 0});
         other != teams.end() && other->first.first == nbThreads; ++other) {
        const int otherSize = other->first.second;
        const auto otherSerial = serialMedians.find(otherSize);
        if (otherSize == size || otherSerial == serialMedians.end()) continue;
        if (!flatWhileSerialGrew(cell.medianSeconds, other->second.medianSeconds, serial->second,
                                 otherSerial->second))
            continue;
        // Larger over smaller, so the order of the sizes does not matter: serial times of 0.2 and
        // 0.8 s give 4 either way.
        const double apart = std::max(serial->second, otherSerial->second) /
                             std::min(serial->second, otherSerial->second);
        if (apart > widest) {
            widest = apart;
            flat = flatWords(other->second.medianSeconds, otherSize, serial->second,
                             otherSerial->second);
        }
    }
    if (!flat.empty()) evidence += (evidence.empty() ? "" : "; ") + flat;
    if (evidence.empty()) return std::nullopt;
    return stallWords(nbThreads, cell.medianSeconds, serial->second, evidence, nbProcessors,
                      unbound);
}

std::vector<StallWatch::Stall> StallWatch::teamRuns(int size, int nbThreads,
                                                    const std::vector<TimedRun>& runs) {
    std::vector<Stall> stalls;
    if (runs.empty()) return stalls;
    // Creates the cell at its first filing. Filing it again replaces the figures but keeps named,
    // so the stall is not reported twice.
    Cell& cell = teams[{nbThreads, size}];
    cell.medianSeconds = medianOf(runs);
    cell.nbSwitched = cell.nbCounted = 0;
    for (const TimedRun& run : runs) {
        // A negative count keeps the run out of both totals, so the share covers only runs with a
        // usable count; the run's time still enters the median.
        if (run.involuntarySwitches < 0) continue;
        ++cell.nbCounted;
        if (run.involuntarySwitches > 0) ++cell.nbSwitched;
    }
    // This team first, then the earlier sizes of the same team that its time
    // may now show flat.
    if (!cell.named) {
        if (auto words = stallOf(size, nbThreads, cell)) {
            cell.named = true;
            stalls.push_back({size, nbThreads, *words});
        }
    }
    for (auto other = teams.lower_bound({nbThreads, 0});
         other != teams.end() && other->first.first == nbThreads; ++other) {
        if (other->second.named || other->first.second == size) continue;
        if (auto words = stallOf(other->first.second, nbThreads, other->second)) {
            other->second.named = true;
            stalls.push_back({other->first.second, nbThreads, *words});
        }
    }
    return stalls;
}
