#include "report/analysis/speedup_analysis.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>

#include "harness/text_format.h"

namespace {

constexpr double undefined = std::numeric_limits<double>::quiet_NaN();

// The measurements are ordered by size: a size's rows are found by halving,
// so that the work per size does not grow with the number of sizes.
std::vector<const Measurement*> measurementsOfSize(const BenchmarkResults& results, int size) {
    const auto& all = results.measurements;
    auto m = std::lower_bound(all.begin(), all.end(), size,
                              [](const Measurement& a, int b) { return a.size < b; });
    std::vector<const Measurement*> found;
    for (; m != all.end() && m->size == size; ++m) found.push_back(&*m);
    return found;
}

}  // namespace

double serialFraction(double speedUp, int nbThreads) {
    if (nbThreads < 2 || !(speedUp > 0)) return undefined;
    const double p = nbThreads;
    return (1.0 / speedUp - 1.0 / p) / (1.0 - 1.0 / p);
}

bool isOversubscribed(int nbThreads, int nbProcessors) { return nbThreads > nbProcessors; }

double idealSpeedUp(int nbThreads, int nbProcessors) {
    const int processors = std::max(nbProcessors, 1);
    const int threadsOnTheBusiest = (nbThreads + processors - 1) / processors;
    return static_cast<double>(nbThreads) / threadsOnTheBusiest;
}

double unboundCeiling(int nbThreads, int nbProcessors) {
    return std::min(nbThreads, std::max(nbProcessors, 1));
}

double serialTimeOf(const BenchmarkResults& results, int size) {
    const auto serial = results.serialRuns.find(size);
    if (serial != results.serialRuns.end()) return serial->second.centralTime;
    const Measurement* longest = nullptr;
    for (const Measurement* m : measurementsOfSize(results, size))
        if (longest == nullptr || m->executionTime > longest->executionTime) longest = m;
    return longest == nullptr ? undefined : longest->executionTime * longest->speedUp;
}

std::vector<SizeSummary> summariseSizes(const BenchmarkResults& results, int nbProcessors) {
    std::vector<SizeSummary> summaries;
    for (const int size : results.sizes()) {
        SizeSummary summary{
            size, serialTimeOf(results, size), -1, 0, undefined, undefined, undefined, undefined};
        for (const Measurement* m : measurementsOfSize(results, size)) {
            if (m->speedUp > summary.bestSpeedUp) {
                summary.bestSpeedUp = m->speedUp;
                summary.bestThreads = m->nbThreads;
            }
            if (m->nbThreads == 2) summary.serialFractionAtTwo = serialFraction(m->speedUp, 2);
        }
        summary.bestEfficiency = summary.bestSpeedUp / summary.bestThreads;
        summary.bestAgainstIdeal =
            summary.bestSpeedUp / idealSpeedUp(summary.bestThreads, nbProcessors);
        summary.serialFractionAtBest = serialFraction(summary.bestSpeedUp, summary.bestThreads);
        summaries.push_back(summary);
    }
    return summaries;
}

std::string readingOf(const BenchmarkResults& results, int nbProcessors) {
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
        parts.push_back(atLargest + printed("still grows at the largest team (%.2fx with %d "
                                            "threads)",
                                            widest->speedUp, widest->nbThreads));
    } else {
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
    sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    return sentence + ".";
}
