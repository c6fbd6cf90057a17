#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "report/input/recorded_conditions.h"
#include "report/input/result_tables.h"
#include "report/input/timed_runs.h"

// Which of a directory's files come from one run of omp-speedup. A run names
// itself in out_environment.txt and on every row of out_runs.csv; out_vector.csv
// and out_pi.csv cannot name it, but their rows must have runs in out_runs.csv.
// A file that another run left beside them is set aside, not summarised with
// them. Older directories carry no identifier: what they allow is checked, and
// the rest is said to be unchecked.
struct RunMembership {
    std::vector<bool> keepBenchmark;  // one per benchmark given
    bool keepEnvironment = true;
    std::string runLine;  // "run: ..." for the summary
    // One per file set aside: its name, and why it is not this run's.
    std::vector<std::pair<std::string, std::string>> setAside;
};

// `environmentSetAside`: why out_environment.txt, though there, was not read
// (empty when it was read or is missing), so that the run line does not call
// it missing.
RunMembership judgeRunMembership(const std::vector<BenchmarkResults>& benchmarks,
                                 const std::optional<RecordedRuns>& runs,
                                 const std::optional<Machine>& machine,
                                 const std::string& environmentSetAside = "");

// How many team sizes a run measured, as the files show it: both benchmarks
// sweep the same teams, so the file with the most tells.
std::size_t nbTeamSizes(const std::vector<BenchmarkResults>& benchmarks);

// Where a benchmark's file looks cut short: a size without all `nbTeams` team
// sizes, or a size whose serial runs are on record but none of its rows.
// Empty when nothing shows; call after attachRuns.
std::string cutShortNote(const BenchmarkResults& results, std::size_t nbTeams);

// Where the benchmarks' files fall short of the study `environmentName`
// records: a benchmark it planned with no rows, or with fewer sizes than it
// planned (a run ended during its first benchmark leaves no sign of the second
// in the files alone). Empty when every planned size has rows.
std::string unfinishedStudyNote(const StudyConditions& study,
                                const std::vector<BenchmarkResults>& benchmarks,
                                const std::string& environmentName);
