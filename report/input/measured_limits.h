#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// One cache of the measuring machine, as out_environment.txt or
// out_limits.csv names it.
struct RecordedCache {
    int level = 0;
    char kind = 'u';  // 'd', 'i' or 'u' (unified)
    double sizeKiB = 0;
    int nbSharing = 0;  // 1: private; 0: not said
};

// The caches of the "cache l<level>[d|i]: <size> KiB, ..." lines of an
// environment file (Machine::details); lines without a size are left out.
std::vector<RecordedCache> cachesInDetails(const std::vector<std::string>& details);

// What omp-speedup-limits measured: out_limits.csv.
struct MeasuredLimits {
    std::filesystem::path file;
    std::map<int, double> forkJoinLoop;              // µs a region, by team
    std::map<int, double> forkJoinReduction;         // likewise, with a sum reduction
    std::map<int, std::map<int, double>> bandwidth;  // GB/s, by size, then team (1: serial)
    std::vector<RecordedCache> caches;
};

// Reads and checks DIR/out_limits.csv; nothing when there is none. Throws
// InputError when it is there but broken.
std::optional<MeasuredLimits> readMeasuredLimits(const std::filesystem::path& directory);
