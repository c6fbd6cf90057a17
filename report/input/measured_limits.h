#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "harness/cache_level.h"

// What omp-speedup-limits measured: out_limits.csv.
struct MeasuredLimits {
    std::filesystem::path file;
    std::map<int, double> forkJoinLoop;              // µs a region, by team
    std::map<int, double> forkJoinReduction;         // likewise, with a sum reduction
    std::map<int, std::map<int, double>> bandwidth;  // GB/s, by size, then team (1: serial)
    std::vector<CacheLevel> caches;  // those with a size, from its "cacheL<tag>" rows
};

// Reads and checks DIR/out_limits.csv; nothing when there is none. Throws
// InputError when it is there but broken.
std::optional<MeasuredLimits> readMeasuredLimits(const std::filesystem::path& directory);
