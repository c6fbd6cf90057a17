#include "report/analysis/benchmark_answer.h"

#include <algorithm>

#include "harness/text_format.h"

BenchmarkAnswer answerOf(const BenchmarkResults& results, const Machine& machine,
                         const LimitContext& limits,
                         const std::vector<FaultyMeasurement>& faults) {
    BenchmarkAnswer answer;
    BenchmarkResults judged = results;
    judged.measurements = quotableMeasurements(results, faults);
    if (judged.measurements.empty()) {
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
    answer.best = best;
    answer.speedUp =
        shownWith(best.bestSpeedUp, cellIntervals(results, best.size, best.bestThreads).speedUp, 1);
    // The limit is judged on every measurement of the size, as the size's
    // row of the table judges it.
    answer.limit = explainBestTeam(results, best, limits);
    return answer;
}

std::string answerWords(const BenchmarkAnswer& answer) {
    if (!answer.best) return answer.noAnswer;
    const SizeSummary& best = *answer.best;
    const std::string interval = intervalText(answer.speedUp, 2);
    const std::string team = plural(best.bestThreads, "thread", "threads");
    const std::string where = " with " + team + ", at size " + std::to_string(best.size);
    std::string words;
    if (best.bestSpeedUp > 1) {
        words = fixed(best.bestSpeedUp, 2) + "x faster" +
                (interval.empty() ? "" : " " + interval) + where;
    } else {
        words = "no team beat the serial run; the best was " + fixed(best.bestSpeedUp, 2) + "x" +
                (interval.empty() ? "" : " " + interval) + where;
    }
    if (answer.limit.limit != Limit::none) return words + ". What limits it: " + answer.limit.words;
    // "at the ideal: 2.00 reaches ...": nothing to blame.
    const std::string atIdeal = "at the ideal: ";
    const std::string reached = answer.limit.words.rfind(atIdeal, 0) == 0
                                    ? answer.limit.words.substr(atIdeal.size())
                                    : answer.limit.words;
    return words + ". Nothing holds it below its ideal: " + reached;
}
