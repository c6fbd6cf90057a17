#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "report/charts/chart_names.h"
#include "report/charts/gnuplot.h"
#include "report/input/measured_limits.h"
#include "report/input/recorded_conditions.h"
#include "report/input/result_tables.h"

// What the charts of several benchmarks, looked at side by side, share: the
// top of every efficiency colour scale, so that a colour means the same on
// each. 0: each chart takes its own. A speed-up axis fits its own chart's
// figures: one benchmark's cache-lifted figure would flatten the other's.
struct SharedScales {
    double highestEfficiency = 0;
};

// The scales that hold every figure of `benchmarks`.
SharedScales sharedScales(const std::vector<BenchmarkResults>& benchmarks);

// The speed-up chart draws this many sizes, the smallest, the largest and
// those evenly between: more lines in neighbouring colours cannot be told
// apart at a glance. The efficiency chart shows every size.
inline constexpr std::size_t speedUpChartSizes = 3;

// The speed-up axis rises to the ideal only while the ideal's top is at most
// this many times the highest figure or bar drawn.
inline constexpr double idealWithinReach = 1.25;

// The machine gives the processors of the ideal, and whether threads were
// bound; `limits`, when the probe ran, the modelled speed-ups drawn as thin
// lines beside the measured ones.
ChartPlan planCharts(const BenchmarkResults& results, const Machine& machine,
                     const std::filesystem::path& workDirectory,
                     const MeasuredLimits* limits = nullptr, const SharedScales& scales = {});
