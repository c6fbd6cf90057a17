#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "report/charts/gnuplot.h"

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

// The plans of every chart to draw, made for the work directory they are to
// be drawn in.
using ChartPlanner =
    std::function<std::vector<ChartPlan>(const std::filesystem::path& workDirectory)>;

// Draws the charts of every plan with gnuplot into `outputDirectory`. Returns
// nothing, and writes nothing, when gnuplot is not on PATH. gnuplot works in a
// private temporary directory; only when it has drawn every chart are they
// copied into fresh files of the output directory and renamed into place all
// together or not at all (see harness/file_set_replacement.h), so a failure
// leaves earlier charts as they were, and nothing already there (a link
// someone planted, say) is written through. A gnuplot that takes longer
// than `timeLimit` is ended. Throws ChartError, and Interrupted when the report
// is asked to stop while gnuplot runs.
DrawnCharts drawCharts(const ChartPlanner& planCharts, const std::filesystem::path& outputDirectory,
                       std::chrono::milliseconds timeLimit);
