#pragma once

#include <vector>

#include "report/analysis/setting_comparison.h"
#include "report/input/settings_study.h"

// Every benchmark that some setting measured, in the order the settings name
// them, with every size and team any setting measured: per row each
// setting's figure with its interval (figure_intervals.h) and its faults
// (cell_faults.h), and the verdict. A setting that could not be read, or did
// not measure a cell, has an unmeasured figure there.
std::vector<BenchmarkComparison> compareSettings(const std::vector<SettingResults>& settings);
