/*
 * Prints a comparison of settings: the list of settings with their directories, one answer per
 * benchmark, then a verdict for each size and row. A setting is known throughout by its position:
 * settings, names, the figures of a row and the best of a verdict must all follow the same order.
 * The names are built once at the start and handed on to the answers and the verdicts.
 */
#include "report/text/settings_summary.h"

#include <cstddef>

#include "harness/study_axes.h"

namespace {

// "; not quoted: OMP_PROC_BIND=true (unsettled)": the figures set aside in a
// row and why, so that a row without a verdict says what kept it from one.
std::string notQuoted(const ComparisonRow& row, const std::vector<std::string>& names) {
    // Stays empty when nothing was set aside, so the caller can append it as it is. The first
    // entry brings the lead-in and later ones a comma: two figures give "; not quoted: A (x, y), B
    // (z)".
    std::string words;
    for (std::size_t s = 0; s < row.figures.size(); ++s) {
        const SettingFigure& figure = row.figures[s];
        // A setting that was not measured in this row has no figure to set aside and is passed
        // over.
        if (!figure.measured || figure.faults.empty()) continue;
        std::string faults;
        for (const std::string& fault : figure.faults)
            faults += (faults.empty() ? "" : ", ") + fault;
        words += (words.empty() ? "; not quoted: " : ", ") + names[s] + " (" + faults + ")";
    }
    return words;
}

}  // namespace

void writeSettingsSummary(std::ostream& out, const SettingsIndex& index,
                          const std::vector<SettingResults>& settings,
                          const std::vector<BenchmarkComparison>& comparisons) {
    std::vector<std::string> names;
    for (const SettingResults& setting : settings) names.push_back(settingName(setting));
    out << "settings study: " << settings.size()
        << (settings.size() == 1 ? " setting" : " settings") << " of " << index.axes.size()
        << (index.axes.size() == 1 ? " axis" : " axes") << "\n";
    for (std::size_t s = 0; s < settings.size(); ++s) {
        out << "  " << settings[s].directory << "  " << names[s]
            << (settings[s].read ? "" : "  (not read: see the errors)") << "\n";
    }
    out << "\n";
    for (const BenchmarkComparison& comparison : comparisons)
        out << answerOf(comparison, names) << "\n";
    for (const BenchmarkComparison& comparison : comparisons) {
        out << "\n" << comparison.title << ": the best setting per size and team\n";
        for (const SizeComparison& sized : comparison.sizes) {
            for (const ComparisonRow& row : sized.rows) {
                out << "  size " << sized.size << ", "
                    << (row.serialRow ? std::string("serial time")
                                      : std::to_string(row.nbThreads) + " threads' speed-up")
                    << ": ";
                // A verdict may name no best setting; the line then holds just the verdict's words
                // and the figures set aside. When there is one, its index picks both the name and
                // the figure.
                if (row.verdict.best) {
                    out << "best " << names[*row.verdict.best] << " "
                        << settingFigureText(row.figures[*row.verdict.best], row.serialRow) << "; ";
                }
                out << verdictWords(row.verdict, names) << notQuoted(row, names) << "\n";
            }
        }
    }
}
