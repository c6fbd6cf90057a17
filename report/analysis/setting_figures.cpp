/*
 * Lines up the results of several settings so that the figures for one benchmark, size and team
 * stand in one row with a verdict. The benchmark names and the faults of every setting are
 * gathered first; then, for each benchmark, the sizes and teams found under any setting are merged
 * and a row is built for each. A figure's position in its row is the index of its setting, and the
 * verdict refers to settings by that same index. Serial rows are judged with lower as better, team
 * rows with higher.
 */
#include "report/analysis/setting_figures.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "harness/result_formats.h"
#include "report/analysis/cell_faults.h"
#include "report/analysis/figure_intervals.h"
#include "report/analysis/speedup_analysis.h"

namespace {

// The faults that keep a figure from being quoted: its own, and for a team
// those of its size's serial runs too.
std::vector<std::string> faultsOfFigure(const std::vector<FaultyMeasurement>& faults, int size,
                                        int nbThreads, bool serialRow) {
    std::vector<std::string> names;
    for (const FaultyMeasurement& fault : faults) {
        if (fault.size != size) continue;
        // A fault counts as the figure's own when the thread counts match; a team row also takes
        // in faults filed under runsFileSerialThreads, since its speed-up is divided from those
        // serial times. A fault of another team is skipped.
        const bool own =
            fault.nbThreads == nbThreads && (serialRow || nbThreads != runsFileSerialThreads);
        const bool serial = fault.nbThreads == runsFileSerialThreads && !serialRow;
        if (!own && !serial) continue;
        const std::string name =
            std::string(serial && !own ? "serial runs " : "") + faultName(fault.fault);
        // Several measurements can yield the same name; it is kept once, at its first place.
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

}  // namespace

std::vector<BenchmarkComparison> compareSettings(const std::vector<SettingResults>& settings) {
    std::vector<std::string> order;
    std::map<std::string, std::string> titles;
    for (const SettingResults& setting : settings) {
        for (const BenchmarkResults& results : setting.benchmarks) {
            // emplace succeeds just for a name not seen before, so the first setting to name a
            // benchmark fixes both its place and its title.
            if (titles.emplace(results.name, results.title).second) order.push_back(results.name);
        }
    }
    // Faults are found once per setting and benchmark.
    std::vector<std::map<std::string, std::vector<FaultyMeasurement>>> faults(settings.size());
    for (std::size_t s = 0; s < settings.size(); ++s) {
        for (const BenchmarkResults& results : settings[s].benchmarks)
            faults[s][results.name] = faultsOf(results, settings[s].machine);
    }
    // Null means that this setting has no results for the benchmark; the callers below then add
    // nothing to the sets or leave the figure unmeasured.
    const auto resultsOf = [&](std::size_t s, const std::string& name) -> const BenchmarkResults* {
        for (const BenchmarkResults& results : settings[s].benchmarks)
            if (results.name == name) return &results;
        return nullptr;
    };

    std::vector<BenchmarkComparison> comparisons;
    for (const std::string& name : order) {
        BenchmarkComparison comparison{name, titles[name], {}};
        // A set both merges the settings' sizes and puts them in ascending order: {100, 400} and
        // {200, 400} give rows for 100, 200, 400.
        std::set<int> sizes;
        for (std::size_t s = 0; s < settings.size(); ++s) {
            if (const BenchmarkResults* results = resultsOf(s, name))
                for (const int size : results->sizes()) sizes.insert(size);
        }
        for (const int size : sizes) {
            std::set<int> teams;
            for (std::size_t s = 0; s < settings.size(); ++s) {
                if (const BenchmarkResults* results = resultsOf(s, name))
                    for (const Measurement& m : results->measurements)
                        if (m.size == size) teams.insert(m.nbThreads);
            }
            SizeComparison sized{size, {}};
            ComparisonRow serialRow{runsFileSerialThreads, true, {}, {}};
            for (std::size_t s = 0; s < settings.size(); ++s) {
                SettingFigure figure;
                const BenchmarkResults* results = resultsOf(s, name);
                // Without recorded serial runs the figure stays unmeasured, because serialTimeOf
                // would otherwise fall back on a time worked out from the result table.
                if (results != nullptr && results->serialRuns.count(size) > 0) {
                    figure.measured = true;
                    figure.central = serialTimeOf(*results, size);
                    figure.interval = cellIntervals(*results, size, 0).serialTime;
                    figure.faults =
                        faultsOfFigure(faults[s][name], size, runsFileSerialThreads, true);
                }
                // Pushed even when unmeasured: leaving it out would shift later figures onto the
                // wrong setting.
                serialRow.figures.push_back(figure);
            }
            serialRow.verdict = verdictOf(serialRow.figures, false);
            sized.rows.push_back(serialRow);
            for (const int nbThreads : teams) {
                ComparisonRow row{nbThreads, false, {}, {}};
                for (std::size_t s = 0; s < settings.size(); ++s) {
                    SettingFigure figure;
                    if (const BenchmarkResults* results = resultsOf(s, name)) {
                        for (const Measurement& m : results->measurements) {
                            if (m.size != size || m.nbThreads != nbThreads) continue;
                            figure.measured = true;
                            const CellIntervals intervals =
                                cellIntervals(*results, size, nbThreads);
                            // The median that belongs to the interval is preferred, so that the
                            // figure and its interval come from the same calculation; the table's
                            // speed-up serves where there is no interval.
                            figure.central =
                                intervals.speedUp ? intervals.speedUp->median : m.speedUp;
                            figure.interval = intervals.speedUp;
                            figure.faults = faultsOfFigure(faults[s][name], size, nbThreads, false);
                        }
                    }
                    row.figures.push_back(figure);
                }
                row.verdict = verdictOf(row.figures, true);
                sized.rows.push_back(row);
            }
            comparison.sizes.push_back(sized);
        }
        comparisons.push_back(comparison);
    }
    return comparisons;
}
