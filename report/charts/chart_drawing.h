#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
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
    std::vector<std::string> files;       // written into the output directory
    std::vector<std::string> notes;       // what the charts leave out
    std::vector<std::string> companions;  // the files made from them, written with them
};

// The SVG text of every chart drawn, by file name; none, and `missing` saying
// why, when gnuplot is not there to draw them.
struct DrawnSvgs {
    std::map<std::string, std::string> byName;
    std::string missing;
    std::vector<std::string> notes;  // what the charts leave out
};

// What gnuplot is told when it is missing.
inline constexpr const char* gnuplotMissing =
    "gnuplot is not installed here (sudo apt-get install gnuplot-nox draws them)";

// Files made from the drawn charts (a page that holds them), by name and
// content: written as part of the same set as the charts.
using CompanionFiles = std::function<std::vector<DataFile>(const DrawnSvgs& charts)>;

// gnuplot has this long to draw every chart unless told otherwise.
inline constexpr std::chrono::seconds defaultChartTimeLimit{60};

// Of what gnuplot says when it fails, the message keeps this many lines.
inline constexpr std::size_t gnuplotLinesKept = 10;

// The plans of every chart to draw, made for the work directory they are to
// be drawn in.
using ChartPlanner =
    std::function<std::vector<ChartPlan>(const std::filesystem::path& workDirectory)>;

// Draws the charts of every plan with gnuplot into `outputDirectory`, and the
// files `companions` makes of them. When gnuplot is not on PATH, no chart is
// drawn, and only the companions are written. gnuplot works in a
// private temporary directory; only when it has drawn every chart are they
// copied into fresh files of the output directory and renamed into place all
// together or not at all (see harness/file_set_replacement.h), so a failure
// leaves earlier charts as they were, and nothing already there (a link
// someone planted, say) is written through. The companions are made from the
// drawn charts and join them in that set. A gnuplot that takes longer
// than `timeLimit` is ended. Throws ChartError, and Interrupted when the report
// is asked to stop while gnuplot runs.
DrawnCharts drawCharts(const ChartPlanner& planCharts, const std::filesystem::path& outputDirectory,
                       std::chrono::milliseconds timeLimit, const CompanionFiles& companions = {});
