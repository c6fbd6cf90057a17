#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The names of the chart files, for whatever draws them and whatever shows
// them: a benchmark's are <benchmark>_<chart>.png and .svg, a rank study's
// mpi_<benchmark>_speedup.png and .svg.
inline const std::vector<std::string> chartNames{"speedup", "efficiency", "time"};

inline std::string rankChartStem(const std::string& benchmark) {
    return "mpi_" + benchmark + "_speedup";
}

// A study of settings draws one chart per benchmark and axis:
// <benchmark>_by_<variable in lower case>.png and .svg, the axis's number
// ("axis2") in place of a variable whose name a file could not carry.
inline std::string settingChartStem(const std::string& benchmark, const std::string& variable,
                                    std::size_t axisNumber) {
    std::string name;
    for (const char c : variable) {
        const bool plain =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!plain) return benchmark + "_by_axis" + std::to_string(axisNumber);
        name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (name.empty()) return benchmark + "_by_axis" + std::to_string(axisNumber);
    return benchmark + "_by_" + name;
}
