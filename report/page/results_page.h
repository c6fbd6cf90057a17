#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "report/charts/chart_drawing.h"
#include "report/input/measured_limits.h"
#include "report/input/rank_tables.h"
#include "report/input/recorded_conditions.h"
#include "report/input/result_tables.h"
#include "report/page/page_name.h"


// Everything the page shows: the directory as the user named it, the machine
// the report settled on, what was read there, and the charts drawn (or why
// none were).
struct PageFacts {
    const std::filesystem::path& directory;
    const Machine& machine;
    const std::vector<BenchmarkResults>& benchmarks;
    const std::vector<std::string>& runNotes;  // the run, the files set aside, where cut short
    const std::optional<std::filesystem::path>& runsFile;
    const MeasuredLimits* limits;  // nothing without out_limits.csv
    const std::vector<RankResults>& rankStudies;
    const std::vector<RunConditions>& rankConditions;
    const std::string& rankConditionsMissing;
    const DrawnSvgs& charts;
};

// One self-contained HTML page of the whole run: the run and the files set
// aside, the machine and its conditions, per benchmark its table with the
// limit of each size, the notes, the charts inlined, every measurement with
// the spread of its runs, the measured limits, and the rank studies with
// their conditions. Every text that came from a file is escaped; nothing is
// fetched from anywhere. A chart that is not SVG is said to be missing.
std::string resultsPage(const PageFacts& facts);
