#pragma once

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "report/input/measured_limits.h"
#include "report/input/rank_tables.h"
#include "report/input/recorded_conditions.h"
#include "report/input/result_tables.h"

// The charts could not be drawn or saved; the message says why, and `output`
// holds the first lines of what gnuplot said, if it said anything.
class ChartError : public std::runtime_error {
public:
    explicit ChartError(const std::string& message, std::vector<std::string> output = {})
        : std::runtime_error(message), output(std::move(output)) {}
    std::vector<std::string> output;
};

struct DrawnCharts {
    std::vector<std::string> files;  // written into the output directory
    std::vector<std::string> notes;  // what the charts leave out
};

// gnuplot has this long to draw every chart unless told otherwise.
inline constexpr std::chrono::seconds defaultChartTimeLimit{60};

// Of what gnuplot says when it fails, the message keeps this many lines.
inline constexpr std::size_t gnuplotLinesKept = 10;

// Draws every benchmark's charts, and the chart of every rank study, with
// gnuplot into `outputDirectory`. Returns
// nothing, and writes nothing, when gnuplot is not on PATH. gnuplot works in a
// private temporary directory; only when it has drawn every chart are they
// copied into fresh files of the output directory and renamed into place, so
// a failure leaves earlier charts as they were, and nothing already there (a
// link someone planted, say) is written through. A gnuplot that takes longer
// than `timeLimit` is ended. Throws ChartError, and Interrupted when the report
// is asked to stop while gnuplot runs.
DrawnCharts drawCharts(const std::vector<BenchmarkResults>& benchmarks, const Machine& machine,
                       const std::filesystem::path& outputDirectory,
                       std::chrono::milliseconds timeLimit, const MeasuredLimits* limits = nullptr,
                       const std::vector<RankResults>& rankStudies = {});
