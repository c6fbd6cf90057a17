/*
 * Turns one benchmark's measurements and recorded runs into derived figures and into the sentences
 * that explain them. Small lookups find a size's rows or a cell's runs, and the public functions
 * build on them: serialTimeOf feeds summariseSizes, whose summaries readingOfFigures puts into
 * words. stallOf, threadLimitOf and aboveIdealOf each test one cell and return nothing when their
 * conditions do not hold. The measurements must be ordered by size, since the row lookup searches
 * by halving and stallOf takes the first and last rows as the extreme sizes.
 */
#include "report/analysis/speedup_analysis.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>

#include "harness/measurement_bounds.h"
#include "harness/result_formats.h"
#include "harness/text_format.h"

namespace {

// NaN compares false with everything, so tests on a figure that may be undefined have to be
// written with that in mind.
constexpr double undefined = std::numeric_limits<double>::quiet_NaN();

// The measurements are ordered by size: a size's rows are found by halving,
// so that the work per size does not grow with the number of sizes.
std::vector<const Measurement*> measurementsOfSize(const BenchmarkResults& results, int size) {
    const auto& all = results.measurements;
    auto m = std::lower_bound(all.begin(), all.end(), size,
                              [](const Measurement& a, int b) { return a.size < b; });
    // The pointers refer into `results`, so they hold only as long as its measurements are neither
    // changed nor destroyed. A size that was not measured gives an empty list.
    std::vector<const Measurement*> found;
    for (; m != all.end() && m->size == size; ++m) found.push_back(&*m);
    return found;
}

// Null where no runs are on record for the cell; otherwise a pointer into `results`, not a copy.
const RunSpread* teamRuns(const BenchmarkResults& results, int size, int nbThreads) {
    const auto found = results.runs.find({size, nbThreads});
    return found == results.runs.end() ? nullptr : &found->second;
}

const RunSpread* serialRunsOf(const BenchmarkResults& results, int size) {
    const auto found = results.serialRuns.find(size);
    return found == results.serialRuns.end() ? nullptr : &found->second;
}

std::string threadsWords(int nbThreads) { return plural(nbThreads, "thread", "threads"); }

// The team's time as long at `otherSize` while the serial time grew (or
// shrank) serialGrowth times between the two: "" when it is not.
std::string flatAgainst(const BenchmarkResults& results, int size, int otherSize, int nbThreads) {
    if (otherSize == size) return "";
    // The caller must already know that the team and serial runs at `size` exist, as stallOf does:
    // those two pointers are used unchecked, and only the ones for `otherSize` are tested.
    const RunSpread* team = teamRuns(results, size, nbThreads);
    const RunSpread* otherTeam = teamRuns(results, otherSize, nbThreads);
    const RunSpread* serial = serialRunsOf(results, size);
    const RunSpread* otherSerial = serialRunsOf(results, otherSize);
    if (otherTeam == nullptr || otherSerial == nullptr ||
        !flatWhileSerialGrew(team->centralTime, otherTeam->centralTime, serial->centralTime,
                             otherSerial->centralTime))
        return "";
    return flatWords(otherTeam->centralTime, otherSize, serial->centralTime,
                     otherSerial->centralTime);
}

}  // namespace

double serialFraction(double speedUp, int nbThreads) {
    // One thread would make the divisor 1 - 1/p zero. The negated test turns away NaN as well as
    // zero and negative speed-ups.
    if (nbThreads < 2 || !(speedUp > 0)) return undefined;
    const double p = nbThreads;
    // A speed-up of 2 with 4 threads gives (0.5 - 0.25) / 0.75 = 0.33. A speed-up equal to the
    // team size gives 0, and one above it gives a negative fraction, which is passed on as it is.
    return (1.0 / speedUp - 1.0 / p) / (1.0 - 1.0 / p);
}

bool isOversubscribed(int nbThreads, int nbProcessors) { return nbThreads > nbProcessors; }

double unboundCeiling(int nbThreads, int nbProcessors) {
    // A processor count below one is taken as one, so a team of at least one thread has a ceiling
    // of at least 1 and can be divided by. 8 threads on 6 processors give 6.
    return std::min(nbThreads, std::max(nbProcessors, 1));
}

TestedIdeal testedIdeal(bool staticBlocks, bool unbound, int nbThreads, int nbProcessors) {
    // Both conditions are needed for the stricter ideal. For 6 threads on 4 processors,
    // p/ceil(p/P) is 6/2 = 3, while an unbound team or another way of splitting the loop is held
    // to min(6, 4) = 4. The flag stored beside the value makes words() name the formula that was
    // used.
    if (staticBlocks && !unbound) return {idealSpeedUp(nbThreads, nbProcessors), true};
    return {unboundCeiling(nbThreads, nbProcessors), false};
}

std::string TestedIdeal::words() const {
    return printed("the ideal %s %.2f", staticBlocks ? "p/ceil(p/P)" : "min(p, P)", value);
}

double serialTimeOf(const BenchmarkResults& results, int size) {
    const auto serial = results.serialRuns.find(size);
    if (serial != results.serialRuns.end()) return serial->second.centralTime;
    // Without serial runs the time is rebuilt from one row: 0.50 s at a speed-up of 1.84 gives
    // 0.92 s. The longest time is used because rounding weighs least on it; of equal times the
    // first row is kept, and a size without rows gives NaN.
    const Measurement* longest = nullptr;
    for (const Measurement* m : measurementsOfSize(results, size))
        if (longest == nullptr || m->executionTime > longest->executionTime) longest = m;
    return longest == nullptr ? undefined : longest->executionTime * longest->speedUp;
}

std::vector<SizeSummary> summariseSizes(const BenchmarkResults& results, int nbProcessors,
                                        bool unbound) {
    std::vector<SizeSummary> summaries;
    for (const int size : results.sizes()) {
        // The best speed-up starts at -1 so that even a figure of 0 replaces it. The best team
        // starts at 0 and is a divisor below, which relies on each size having a row that replaces
        // it.
        SizeSummary summary{
            size, serialTimeOf(results, size), -1, 0, undefined, undefined, undefined, undefined};
        for (const Measurement* m : measurementsOfSize(results, size)) {
            // Strictly greater, so a later row that only equals the best does not displace the
            // earlier team; a NaN speed-up is passed over too.
            if (m->speedUp > summary.bestSpeedUp) {
                summary.bestSpeedUp = m->speedUp;
                summary.bestThreads = m->nbThreads;
            }
            if (m->nbThreads == 2) summary.serialFractionAtTwo = serialFraction(m->speedUp, 2);
        }
        // Speed-up per thread: 3.2 with 4 threads is 0.8.
        summary.bestEfficiency = summary.bestSpeedUp / summary.bestThreads;
        summary.bestAgainstIdeal =
            summary.bestSpeedUp /
            testedIdeal(results.staticBlocks(), unbound, summary.bestThreads, nbProcessors).value;
        // NaN when the best team is a single thread, so users of the summary must allow for it.
        summary.serialFractionAtBest = serialFraction(summary.bestSpeedUp, summary.bestThreads);
        summaries.push_back(summary);
    }
    return summaries;
}

std::string readingOfFigures(const BenchmarkResults& results, int nbProcessors) {
    // The default for `unbound` does not matter here, because only the sizes, best speed-ups and
    // best teams are read. At least one size is required: the maximum is dereferenced and the last
    // element taken without a test for an empty list.
    const std::vector<SizeSummary> sizes = summariseSizes(results, nbProcessors);
    const auto overall = std::max_element(
        sizes.begin(), sizes.end(),
        [](const SizeSummary& a, const SizeSummary& b) { return a.bestSpeedUp < b.bestSpeedUp; });
    if (overall->bestSpeedUp <= 1) {
        return printed("No team beat the serial run at any size (best: %.2fx with %d threads",
                       overall->bestSpeedUp, overall->bestThreads) +
               ", at size " + std::to_string(overall->size) +
               (results.command.empty()
                    ? "): forming and joining a team costs more than it saves at these sizes."
                    : "): starting the process and its team costs more than the team saves at "
                      "these sizes.");
    }

    std::vector<std::string> parts;
    // The smallest size from which every larger size has a team that pays off.
    auto paying = sizes.end();
    while (paying != sizes.begin() && std::prev(paying)->bestSpeedUp > 1) --paying;
    // The walk goes back from the largest size and stops at the first that does not pay. Bests of
    // 1.2, 0.9, 1.5 and 2.0 stop it at the third size, although the first paid too. If it never
    // moved, the largest size does not pay; some other size must, or the return above would have
    // been taken.
    if (paying == sizes.end()) {
        parts.push_back("teams beat the serial run at some sizes but not at the largest");
    } else if (paying == sizes.begin()) {
        parts.push_back("a team beat the serial run at every size");
    } else {
        parts.push_back("teams beat the serial run from size " + std::to_string(paying->size) +
                        " on");
    }

    // The largest size has the most work per thread and the least noise.
    const SizeSummary& largest = sizes.back();
    const std::vector<const Measurement*> curve = measurementsOfSize(results, largest.size);
    const Measurement* widest = curve.back();
    const Measurement* levelling = nullptr;
    // The first team within 5% of the best counts as the point where growth ends, so small gains
    // from noise do not move it. With figures 2.0, 3.85 and 4.0 the threshold is 3.8 and the
    // second team is chosen. The best row itself passes the test, so a positive best leaves the
    // pointer set.
    for (const Measurement* m : curve) {
        if (m->speedUp >= 0.95 * largest.bestSpeedUp) {
            levelling = m;
            break;
        }
    }
    const std::string atLargest = "at size " + std::to_string(largest.size) + " the speed-up ";
    if (curve.size() == 1) {
        parts.push_back(atLargest +
                        printed("is %.2fx with %d threads", widest->speedUp, widest->nbThreads));
    } else if (levelling == widest) {
        // No smaller team came within 5% of the best, so the widest team still brought a real
        // gain.
        parts.push_back(atLargest + printed("still grows at the largest team (%.2fx with %d "
                                            "threads)",
                                            widest->speedUp, widest->nbThreads));
    } else {
        // The widest team's figure is given as well, since it may be a little higher than the
        // levelling one or well below it.
        parts.push_back(atLargest +
                        printed("stops growing at %.2fx with %d threads", levelling->speedUp,
                                levelling->nbThreads) +
                        printed(" (%.2fx with %d)", widest->speedUp, widest->nbThreads));
    }

    if (isOversubscribed(widest->nbThreads, nbProcessors)) {
        parts.push_back("teams of more than " + plural(nbProcessors, "thread", "threads") +
                        " share the " + plural(nbProcessors, "processor", "processors"));
    }

    std::string sentence;
    for (const auto& part : parts) sentence += (sentence.empty() ? "" : "; ") + part;
    // Parts were added for the paying sizes and for the largest size, so there is a first
    // character. The cast to unsigned char matters because toupper is undefined for negative char
    // values other than EOF.
    sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    return sentence + ".";
}

std::optional<std::string> stallOf(const BenchmarkResults& results, int size, int nbThreads,
                                   int nbProcessors, bool unbound) {
    const RunSpread* team = teamRuns(results, size, nbThreads);
    const RunSpread* serial = serialRunsOf(results, size);
    // Both sets of runs must be on record before their central times are read; results marked
    // writtenWithMeans are not judged at all.
    if (team == nullptr || serial == nullptr || results.writtenWithMeans) return std::nullopt;
    const double teamTime = team->centralTime;
    const double serialTime = serial->centralTime;
    if (!farAboveSerial(teamTime, serialTime)) return std::nullopt;

    std::vector<std::string> evidence;
    if (mostRunsSwitchedOut(team->nbSwitched, team->nbSwitchesCounted))
        evidence.push_back(switchedWords(team->nbSwitched, team->nbSwitchesCounted));
    // The sizes at either end are where a growing serial time is the most
    // apart from this one's.
    for (const int otherSize :
         {results.measurements.front().size, results.measurements.back().size}) {
        // A size compared with itself yields an empty string, so at the smallest or largest size
        // only the opposite end can supply evidence. One flat comparison is enough, hence the
        // break.
        const std::string flat = flatAgainst(results, size, otherSize, nbThreads);
        if (!flat.empty()) {
            evidence.push_back(flat);
            break;
        }
    }
    // A team far slower than the serial run is not called stalled on that ground alone:
    // switched-out runs or a flat time must support it.
    if (evidence.empty()) return std::nullopt;
    std::string joined;
    for (const std::string& part : evidence) joined += (joined.empty() ? "" : "; ") + part;
    return stallWords(nbThreads, teamTime, serialTime, joined, nbProcessors, unbound);
}

std::optional<std::string> threadLimitOf(const BenchmarkResults& results, int size, int nbThreads) {
    if (results.command.empty() || nbThreads < 2) return std::nullopt;
    const RunSpread* team = teamRuns(results, size, nbThreads);
    const RunSpread* serial = serialRunsOf(results, size);
    if (team == nullptr || serial == nullptr) return std::nullopt;
    // Every run must have had its processor time taken as well as stayed on one processor: with 5
    // runs of which 4 were timed, nothing is concluded.
    const bool everyTeamRunOnOne =
        team->nbProcessorTimed == team->nbRuns && team->nbOneProcessor == team->nbRuns;
    // Serial runs that keep a processor busy rule out a program that mostly waits, which would
    // look like one thread at any team size.
    const bool serialBusy =
        serial->nbProcessorTimed == serial->nbRuns && serial->nbBusy == serial->nbRuns;
    // With no runs the team counts above would match as 0 == 0, so that case is excluded
    // explicitly.
    if (team->nbRuns == 0 || !everyTeamRunOnOne || !serialBusy) return std::nullopt;
    // The share is a ratio of processor time to wall time, turned into the excess in percent: a
    // share of 1.1 would print as 10%.
    return printed(
               "thread-limited: every run had one thread: each of the %d runs of %s kept at "
               "most one processor busy (processor time within %.0f%% of the wall time, ",
               team->nbRuns, threadsWords(nbThreads).c_str(), (oneProcessorShare - 1) * 100) +
           "in " + runsFileFormat.fileName +
           "), as the serial runs did; OMP_THREAD_LIMIT, OMP_DYNAMIC, an affinity mask or a "
           "processor quota of one can do that, or a parallel part too small to show";
}

std::optional<std::string> aboveIdealOf(const BenchmarkResults& results, const Measurement& m,
                                        int nbProcessors, bool unbound) {
    const TestedIdeal ideal =
        testedIdeal(results.staticBlocks(), unbound, m.nbThreads, nbProcessors);
    // The factor leaves a margin above the ideal before anything is said. Written as a negation,
    // the test also returns nothing for a NaN speed-up.
    if (!(m.speedUp > beyondTheIdeal * ideal.value)) return std::nullopt;
    return printed("above the ideal: %.2f with %s, above ", m.speedUp,
                   threadsWords(m.nbThreads).c_str()) +
           ideal.words() +
           "; a disturbed serial run, or caches a team shares out, can explain it: look at the "
           "runs";
}
