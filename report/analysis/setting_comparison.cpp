/*
 * Decides which setting leads a row of figures and by how much it must lead to count, then puts
 * the outcome into words. verdictOf reports settings as indices into its figures, and
 * verdictWords, answerOf and trailing look those up in `names`, so both lists must have the same
 * order. answerOf judges nothing itself: it gathers the verdicts already stored in a comparison's
 * rows. settingFigureText formats a single figure independently of any verdict.
 */
#include "report/analysis/setting_comparison.h"

#include <algorithm>
#include <map>

#include "harness/result_formats.h"
#include "harness/text_format.h"
#include "report/analysis/figure_intervals.h"

namespace {

// Strict in both directions, so equal figures are not better than each other; the sort in
// verdictOf needs this to keep ties in their order.
bool better(double a, double b, bool higherIsBetter) { return higherIsBetter ? a > b : a < b; }

std::string rowWords(int size, const ComparisonRow& row) {
    return std::to_string(size) + " with " + std::to_string(row.nbThreads) +
           (row.nbThreads == 1 ? " thread" : " threads");
}

// "; behind the best beyond noise: static at 1000000 with 2 threads": the
// settings whose speed-up trails a row's best beyond both intervals, where no
// single one wins.
std::string trailing(const BenchmarkComparison& comparison, const std::vector<std::string>& names) {
    // Keeps the order in which settings first turn up in the rows; iterating over the map alone
    // would give index order.
    std::vector<std::size_t> settings;
    std::map<std::size_t, std::vector<std::string>> where;
    for (const SizeComparison& sized : comparison.sizes)
        for (const ComparisonRow& row : sized.rows) {
            // This text follows the sentence on speed-ups, so serial rows stay out of it.
            if (row.serialRow) continue;
            for (const std::size_t behind : row.verdict.behind) {
                if (where.count(behind) == 0) settings.push_back(behind);
                where[behind].push_back(rowWords(sized.size, row));
            }
        }
    // Stays empty when no setting is behind, so the caller can append the result without a test.
    std::string line;
    for (std::size_t s = 0; s < settings.size(); ++s) {
        line += (s == 0 ? "; behind the best beyond noise: " : "; ") + names[settings[s]] + " at ";
        const std::vector<std::string>& places = where[settings[s]];
        for (std::size_t p = 0; p < places.size(); ++p)
            line += (p == 0 ? "" : p + 1 == places.size() ? " and " : ", ") + places[p];
    }
    return line;
}

}  // namespace

RowVerdict verdictOf(const std::vector<SettingFigure>& figures, bool higherIsBetter) {
    RowVerdict verdict;
    std::vector<std::size_t> compared;
    // Indices are collected instead of figures, so the verdict refers to the caller's order.
    // Requiring an interval here is what allows the dereferences below.
    for (std::size_t i = 0; i < figures.size(); ++i)
        if (figures[i].quotable() && figures[i].interval) compared.push_back(i);
    verdict.nbCompared = static_cast<int>(compared.size());
    if (compared.empty()) return verdict;
    // Of equal medians the first setting is named: the axes' first values are
    // the ones a user starts from.
    std::stable_sort(compared.begin(), compared.end(), [&](std::size_t a, std::size_t b) {
        return better(figures[a].central, figures[b].central, higherIsBetter);
    });
    verdict.best = compared[0];
    // Without this return a lone figure would pass the last test as a win, since 0 behind plus 1
    // equals 1 compared.
    if (compared.size() < 2) return verdict;
    verdict.runnerUp = compared[1];
    const MedianInterval& best = *figures[compared[0]].interval;
    // Walks the figures in their given order, not by rank, so `behind` lists settings in that
    // order.
    for (std::size_t i = 0; i < figures.size(); ++i) {
        if (i == compared[0] || std::find(compared.begin(), compared.end(), i) == compared.end())
            continue;
        const MedianInterval& other = *figures[i].interval;
        // The intervals must be fully apart. With higher better, a best of [1.8, 2.0] leaves [1.5,
        // 1.7] behind but not [1.5, 1.8], which touches it; for times the test is mirrored.
        if (higherIsBetter ? best.lower > other.upper : best.upper < other.lower)
            verdict.behind.push_back(i);
    }
    // The best wins only if every other compared setting is behind it: of 3 compared, 2 behind
    // gives 3 == 3, while 1 behind is no win.
    verdict.beyondNoise = verdict.behind.size() + 1 == compared.size();
    return verdict;
}

std::string verdictWords(const RowVerdict& verdict, const std::vector<std::string>& names) {
    // The order of these tests matters: each rules out an empty optional that the lines after it
    // dereference.
    if (!verdict.best) return "no setting's figure may be quoted here";
    if (!verdict.runnerUp) return "only " + names[*verdict.best] + " may be quoted here";
    if (verdict.beyondNoise) {
        return names[*verdict.best] + " beats " +
               (verdict.nbCompared > 2 ? "every other setting, the next " : "") +
               names[*verdict.runnerUp] + ", beyond both intervals";
    }
    std::string words = "no setting is better than noise here (" + names[*verdict.best] + " and " +
                        names[*verdict.runnerUp] + " overlap)";
    // Some settings can trail clearly without there being a winner: if a and b overlap and only c
    // is behind a, c is named here.
    for (std::size_t b = 0; b < verdict.behind.size(); ++b)
        words +=
            (b == 0 ? "; behind them beyond both intervals: " : ", ") + names[verdict.behind[b]];
    return words;
}

std::string answerOf(const BenchmarkComparison& comparison, const std::vector<std::string>& names) {
    // Each setting that wins somewhere beyond noise, with where, in the order
    // the rows come: speed-ups first, as the question is which setting makes
    // the team pay off; then the serial runs, which a setting may speed up too.
    std::string line = comparison.title + ": ";
    // Two passes over the same rows, with winners and places collected afresh in each: false takes
    // the speed-up rows, true the serial ones.
    for (const bool serial : {false, true}) {
        std::vector<std::size_t> winners;
        std::map<std::size_t, std::vector<std::string>> where;
        for (const SizeComparison& sized : comparison.sizes) {
            for (const ComparisonRow& row : sized.rows) {
                if (row.serialRow != serial || !row.verdict.beyondNoise) continue;
                // A verdict beyond noise has a best, as verdictOf sets the flag only after it.
                const std::size_t best = *row.verdict.best;
                // Must be tested before the next statement, whose operator[] creates the entry;
                // otherwise no winner would be listed.
                if (where.count(best) == 0) winners.push_back(best);
                where[best].push_back(serial ? std::to_string(sized.size)
                                             : rowWords(sized.size, row));
            }
        }
        if (!serial && winners.empty()) {
            line += "no setting gives the best speed-up beyond noise at any size and team";
            line += trailing(comparison, names);
            // Goes on to the serial pass, so serial winners are still reported when no speed-up
            // wins.
            continue;
        }
        // Serial rows without a winner add nothing to the line, unlike the speed-ups, whose lack
        // of a winner is stated.
        if (serial && winners.empty()) break;
        line += serial ? "; the serial runs are fastest beyond noise under " : "";
        for (std::size_t w = 0; w < winners.size(); ++w) {
            line += (w == 0 ? "" : "; ") + names[winners[w]] +
                    (serial ? " at " : " gives the best speed-up beyond noise at ");
            const std::vector<std::string>& places = where[winners[w]];
            for (std::size_t p = 0; p < places.size(); ++p)
                line += (p == 0 ? "" : p + 1 == places.size() ? " and " : ", ") + places[p];
        }
    }
    return line;
}

std::string settingFigureText(const SettingFigure& figure, bool serialRow) {
    if (!figure.measured) return "-";
    // Serial figures are scaled by 1000 to be shown in milliseconds; speed-ups keep their scale. A
    // serial time of 0.01234567 s thus reads "12.35 ms".
    const ShownFigure shown = shownWith(figure.central, figure.interval, serialRow ? 1e3 : 1);
    if (!serialRow) return figureText(shown, 2);
    // Serial times span microseconds to seconds: significant digits, not places.
    std::string text = printed("%.4g", shown.central) + " ms";
    // The bracket needs both ends; with either missing, the central figure stands alone.
    if (shown.low && shown.high)
        text += " [" + printed("%.4g", *shown.low) + ", " + printed("%.4g", *shown.high) + "]";
    return text;
}
