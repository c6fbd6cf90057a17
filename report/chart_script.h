#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "report/measured_limits.h"
#include "report/recorded_machine.h"
#include "report/result_tables.h"

// Every chart is drawn at this size, in pixels for the PNG.
inline constexpr int chartWidth = 960;
inline constexpr int chartHeight = 600;

// A chart tells at most this many lines (sizes, or team sizes) apart; beyond
// it, that many are drawn, evenly spaced, and the chart says so.
inline constexpr std::size_t mostChartLines = 20;

// The charts of one benchmark, named <benchmark>_<chart>.png and .svg.
inline const std::vector<std::string> chartNames{"speedup", "efficiency", "time"};

// Text as a single-quoted gnuplot string, in which only a quote is special
// (written twice). A line break or other control character would end the
// command early: such text is refused with std::invalid_argument.
std::string gnuplotQuoted(const std::string& text);

struct DataFile {
    std::string name;
    std::string content;
};

// What draws one benchmark's charts: data files to put into `workDirectory`,
// and gnuplot commands that read them there and write every chart there too.
struct ChartPlan {
    std::vector<DataFile> dataFiles;
    std::string commands;
    std::string note;  // what the charts leave out, if anything
};

// The machine gives the processors of the ideal, and whether threads were
// bound; `limits`, when the probe ran, the modelled speed-ups drawn as thin
// lines beside the measured ones.
ChartPlan planCharts(const BenchmarkResults& results, const Machine& machine,
                     const std::filesystem::path& workDirectory,
                     const MeasuredLimits* limits = nullptr);

// Commands that come once, before every plan's.
std::string scriptPreamble();
