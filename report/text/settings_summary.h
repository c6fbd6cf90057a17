#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "harness/settings_index.h"
#include "report/analysis/setting_comparison.h"

// The summary of a study of settings on standard output: the settings and
// their directories, the answer per benchmark, then per benchmark, size and
// row (the serial runs, each team) the best setting, its figure and the
// verdict.
void writeSettingsSummary(std::ostream& out, const SettingsIndex& index,
                          const std::vector<SettingResults>& settings,
                          const std::vector<BenchmarkComparison>& comparisons);
