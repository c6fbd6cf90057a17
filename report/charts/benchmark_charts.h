#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "report/charts/chart_names.h"
#include "report/charts/gnuplot.h"
#include "report/input/measured_limits.h"
#include "report/input/recorded_conditions.h"
#include "report/input/result_tables.h"

// What the charts of several benchmarks, looked at side by side, share: the
// top of every speed-up axis and of every efficiency colour scale, so that a
// height or a colour means the same on each. 0: each chart takes its own.
struct SharedScales {
    double highestSpeedUp = 0;
    double highestEfficiency = 0;
};

// The scales that hold every figure of `benchmarks`, the range of the runs
// of each included.
SharedScales sharedScales(const std::vector<BenchmarkResults>& benchmarks);

// The machine gives the processors of the ideal, and whether threads were
// bound; `limits`, when the probe ran, the modelled speed-ups drawn as thin
// lines beside the measured ones.
ChartPlan planCharts(const BenchmarkResults& results, const Machine& machine,
                     const std::filesystem::path& workDirectory,
                     const MeasuredLimits* limits = nullptr, const SharedScales& scales = {});
