#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "report/input/measured_limits.h"
#include "report/input/recorded_conditions.h"
#include "report/input/result_tables.h"

// The report's text: the machine, what is known of the run (`runNotes`: which
// files belong to it, which were set aside, where it was cut short), then one
// table per benchmark with the limit that binds each size's best team and a
// line of reading. `runsFile` is where the spread came from, if anywhere;
// `limits` what omp-speedup-limits measured, if it ran.
void writeSummary(std::ostream& out, const std::vector<BenchmarkResults>& benchmarks,
                  const Machine& machine, const std::optional<std::filesystem::path>& runsFile,
                  const std::vector<std::string>& runNotes, const MeasuredLimits* limits = nullptr);
