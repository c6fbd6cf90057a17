#pragma once

#include <string>
#include <vector>

#include "harness/settings_index.h"
#include "report/analysis/setting_comparison.h"
#include "report/charts/chart_drawing.h"

// Everything the page of a study of settings shows.
struct SettingsPageFacts {
    const SettingsIndex& index;
    const std::vector<SettingResults>& settings;  // in the index's order
    const std::vector<BenchmarkComparison>& comparisons;
    const DrawnSvgs& charts;
};

// One self-contained HTML page, written as the study directory's index.html:
// the answer per benchmark first; the settings, each linked to its own page;
// per benchmark and size the figures under each setting side by side with
// their intervals, the best named and the verdict; one chart per axis; and
// the proof that each setting took effect. Every text that came from a file
// is escaped.
std::string settingsPage(const SettingsPageFacts& facts);
