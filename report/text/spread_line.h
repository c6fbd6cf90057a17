#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The "spread:" line of a study's summary: how many timed runs stand behind
// its rows, and from which file. `nbRunsOfEach`: the run count of each
// measurement that has runs; `runsFileName`, the file missing when `runsFile`
// is nothing.
std::string spreadLineOf(const std::vector<int>& nbRunsOfEach, std::size_t nbMeasurements,
                         const std::optional<std::filesystem::path>& runsFile,
                         bool writtenWithMeans, const char* runsFileName);
