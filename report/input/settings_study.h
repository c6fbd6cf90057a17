#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "harness/settings_index.h"
#include "harness/thread_placement.h"
#include "report/input/recorded_conditions.h"
#include "report/input/result_tables.h"

// A study of settings as its directory holds it: the index of its settings
// (out_settings.tsv), and in each setting's directory, beside its ordinary
// result files, the record of where its threads ran and how its teams waited.

// The index of `directory`, or nothing when it holds no out_settings.tsv: an
// ordinary results directory. Throws InputError naming the file (and the
// line) when the index cannot be read or is not one.
std::optional<SettingsIndex> readSettingsIndexIfAny(const std::filesystem::path& directory);

// A loop's record is filed under (benchmark, size, team asked).
using PlacementKey = std::tuple<std::string, int, int>;

struct SettingRecords {
    std::map<PlacementKey, PlacementRecord> placements;  // none without out_placement.csv
    std::map<int, WaitRecord> waits;  // by team asked; none without out_waits.csv
};

// out_placement.csv and out_waits.csv of a setting's directory; either may be
// missing (a study of commands or kernels of one's own alone, an older one).
// Throws InputError naming the file and the line for a record no run writes:
// a thread numbered outside its team or twice, more iterations in ranges than
// there are, a processor list that is not one.
SettingRecords readSettingRecords(const std::filesystem::path& directory);

// One setting of the study as the report read it.
struct SettingResults {
    std::string directory;  // "setting-1"
    StudySetting setting;
    bool read = false;  // its results could be read; nothing else is filled when not
    std::vector<BenchmarkResults> benchmarks;
    Machine machine;
    std::optional<SettingRecords> records;  // nothing when they could not be read
    std::string recordsProblem;             // why, then
};

// How a setting is named on the page and in the summary: its variables, or
// its directory in a study of no axis.
std::string settingName(const SettingResults& setting);
