/*
 * Reduces one benchmark's results to a single answer and puts it into words. The best speed-up is
 * chosen among the quotable measurements only, but its interval and its limit are then worked out
 * from the full results. An answer holds either a reason for having none, or a best size with a
 * limit or how far it reached, and answerWords picks its sentence by which of these is set.
 */
#include "report/analysis/benchmark_answer.h"

#include <algorithm>

#include "harness/text_format.h"
#include "report/analysis/cell_faults.h"
#include "report/analysis/limit_model.h"

BenchmarkAnswer answerOf(const BenchmarkResults& results, const Machine& machine,
                         const LimitContext& limits,
                         const std::vector<FaultyMeasurement>& faults) {
    BenchmarkAnswer answer;
    BenchmarkResults judged = results;
    // Only the copy is narrowed; the full results are needed again below.
    judged.measurements = quotableMeasurements(results, faults);
    if (judged.measurements.empty()) {
        // Read from the unfiltered results, since the filtered ones have nothing left to explain.
        answer.noAnswer = readingOf(results, machine.nbProcessors, faults);
        return answer;
    }
    const std::vector<SizeSummary> sizes =
        summariseSizes(judged, machine.nbProcessors, !machine.bound());
    // The largest speed-up; of equal ones, the larger size, whose runs hold
    // the most work.
    const SizeSummary& best = *std::max_element(
        sizes.begin(), sizes.end(), [](const SizeSummary& a, const SizeSummary& b) {
            return a.bestSpeedUp < b.bestSpeedUp ||
                   (a.bestSpeedUp == b.bestSpeedUp && a.size < b.size);
        });
    // Copied, because best refers into a vector that ends with this function.
    answer.best = best;
    answer.speedUp =
        shownWith(best.bestSpeedUp, cellIntervals(results, best.size, best.bestThreads).speedUp, 1);
    // The limit is judged on every measurement of the size, as the size's
    // row of the table judges it.
    const Explanation limit = explainBestTeam(results, best, limits);
    if (limit.limit != Limit::none) {
        answer.limit = limit.words;
    } else {
        // "at the ideal: 2.00 reaches ...": nothing to blame.
        const std::string atIdeal = "at the ideal: ";
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix: "at the ideal: 2.00 reaches ..." becomes "2.00 reaches ...", and other words are
        // kept whole.
        answer.reached = limit.words.rfind(atIdeal, 0) == 0 ? limit.words.substr(atIdeal.size())
                                                            : limit.words;
    }
    return answer;
}

std::string answerWords(const BenchmarkAnswer& answer) {
    if (!answer.best) return answer.noAnswer;
    const SizeSummary& best = *answer.best;
    const std::string interval = intervalText(answer.speedUp, 2);
    const std::string team = plural(best.bestThreads, "thread", "threads");
    const std::string where = " with " + team + ", at size " + std::to_string(best.size);
    std::string words;
    // Compares the unrounded figure; exactly 1 counts as not beating the serial run.
    if (best.bestSpeedUp > 1) {
        words = fixed(best.bestSpeedUp, 2) + "x faster" +
                (interval.empty() ? "" : " " + interval) + where;
    } else {
        words = "no team beat the serial run; the best was " + fixed(best.bestSpeedUp, 2) + "x" +
                (interval.empty() ? "" : " " + interval) + where;
    }
    if (!answer.limit.empty()) return words + ". What limits it: " + answer.limit;
    return words + ". Nothing holds it below its ideal: " + answer.reached;
}
