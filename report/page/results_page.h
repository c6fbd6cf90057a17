#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "report/charts/chart_drawing.h"
#include "report/input/recorded_conditions.h"
#include "report/input/report_inputs.h"

// The name of the page in the results directory.
inline constexpr const char* resultsPageName = "index.html";

// What the page shows besides the files: the directory as the user named it,
// the machine the report settled on, the charts drawn (or why none were) and
// what they leave out.
struct PageContext {
    std::filesystem::path directory;
    const Machine* machine = nullptr;
    const DrawnSvgs* charts = nullptr;
};

// One self-contained HTML page of the whole run: the run and the files set
// aside, the machine and its conditions, per benchmark its table with the
// limit of each size, the notes, the charts inlined, every measurement with
// the spread of its runs, the measured limits, and the rank studies with
// their conditions. Every text that came from a file is escaped; nothing is
// fetched from anywhere. Throws std::invalid_argument when a chart is not SVG.
std::string resultsPage(const ReportInputs& inputs, const PageContext& context);
