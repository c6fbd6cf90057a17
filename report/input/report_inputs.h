#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "report/input/measured_limits.h"
#include "report/input/rank_tables.h"
#include "report/input/recorded_conditions.h"
#include "report/input/result_tables.h"
#include "report/input/timed_runs.h"

// Everything the report reads from one directory, checked, with the rows that
// belong to the run kept and the rest set aside, or the problems that keep it
// from being summarised.
struct ReportInputs {
    std::vector<BenchmarkResults> benchmarks;
    std::vector<RankResults> rankStudies;
    std::optional<RecordedRuns> runs;
    std::optional<Machine> recordedMachine;
    std::optional<MeasuredLimits> limits;
    std::string environmentSetAside;  // why, when it is
    // The rank studies' record of their runs, one block a run, the first
    // first; empty without a rank study or a record of it, with the reason
    // in `rankConditionsMissing` when the record is there but unreadable.
    std::vector<RunConditions> rankConditions;
    std::string rankConditionsMissing;
    std::vector<std::string> notes;
    std::vector<std::string> rankNotes;  // the rank studies' files set aside or not measured
    std::vector<std::string> problems;
};

// Thrown in place of std::bad_alloc, saying what was being read.
class OutOfMemory : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads every result file of `directory` before anything is printed, so a
// broken file never yields half a report. A broken or missing file is a line
// in `problems`, never an exception; throws OutOfMemory.
ReportInputs readReportInputs(const std::filesystem::path& directory);
