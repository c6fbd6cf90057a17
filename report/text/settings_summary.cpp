#include "report/text/settings_summary.h"

#include <cstddef>

#include "harness/study_axes.h"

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
                if (row.verdict.best) {
                    out << "best " << names[*row.verdict.best] << " "
                        << settingFigureText(row.figures[*row.verdict.best], row.serialRow) << "; ";
                }
                out << verdictWords(row.verdict, names) << "\n";
            }
        }
    }
}
