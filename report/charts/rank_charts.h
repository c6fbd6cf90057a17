#pragma once

#include <filesystem>
#include <string>

#include "report/charts/gnuplot.h"
#include "report/input/rank_tables.h"

// The chart of a rank study: mpi_<benchmark>_speedup.png and .svg.
std::string rankChartName(const RankResults& results);

// Draws the speed-up at the largest size against the threads of all ranks
// together, one line per rank count, beside the ideal of one unit per thread.
// The data and the charts go to `workDirectory`, as with planCharts.
ChartPlan planRankChart(const RankResults& results, const std::filesystem::path& workDirectory);
