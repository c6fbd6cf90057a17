#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

#include "harness/settings_index.h"
#include "report/analysis/setting_comparison.h"
#include "report/charts/gnuplot.h"

// One chart per benchmark and axis of a study of settings: the speed-up of
// the largest team against the size, with its interval as bars, a line per
// value of the axis, the other axes at their first values. The file names
// come from settingChartStem.
// Nothing when no value has a figure to draw.
std::optional<ChartPlan> planSettingChart(const BenchmarkComparison& comparison,
                                          const SettingsIndex& index, std::size_t axis,
                                          const std::filesystem::path& workDirectory);

// Which setting a chart's line of `value` draws: the one with that value of
// the axis and every other axis at its first value.
// Nothing when the index holds no such setting.
std::optional<std::size_t> settingDrawn(const SettingsIndex& index, std::size_t axis,
                                        std::size_t value);
