#pragma once

#include <string>
#include <vector>

// The names of the chart files, for whatever draws them and whatever shows
// them: a benchmark's are <benchmark>_<chart>.png and .svg, a rank study's
// mpi_<benchmark>_speedup.png and .svg.
inline const std::vector<std::string> chartNames{"speedup", "efficiency", "time"};

inline std::string rankChartStem(const std::string& benchmark) {
    return "mpi_" + benchmark + "_speedup";
}
