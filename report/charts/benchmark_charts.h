#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "report/charts/gnuplot.h"
#include "report/input/measured_limits.h"
#include "report/input/recorded_conditions.h"
#include "report/input/result_tables.h"

// The charts of one benchmark, named <benchmark>_<chart>.png and .svg.
inline const std::vector<std::string> chartNames{"speedup", "efficiency", "time"};

// The machine gives the processors of the ideal, and whether threads were
// bound; `limits`, when the probe ran, the modelled speed-ups drawn as thin
// lines beside the measured ones.
ChartPlan planCharts(const BenchmarkResults& results, const Machine& machine,
                     const std::filesystem::path& workDirectory,
                     const MeasuredLimits* limits = nullptr);
