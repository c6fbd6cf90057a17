#pragma once

#include <cstdint>
#include <string>

// One cache that the first processor uses: as the system describes it, as
// out_environment.txt and out_limits.csv record it, and as the report reads
// it back.
struct CacheLevel {
    int level = 0;               // 1 for the cache nearest the core
    char kind = 'u';             // 'd' data, 'i' instructions, 'u' unified (both)
    std::uintmax_t sizeKiB = 0;  // 0 when the system does not say
    int nbSharing = 0;           // logical processors using it: 1 when private, 0 when not said
    std::string sharedBy;        // those processors as a list such as "0-1,4"
};

bool operator==(const CacheLevel& a, const CacheLevel& b);
inline bool operator!=(const CacheLevel& a, const CacheLevel& b) { return !(a == b); }

// A cache's level and kind as every file and text spells them after its own
// prefix: "2" for a unified level-2 cache, "1d", "1i" ("cache l1d",
// "cacheL1d", "L1d").
std::string cacheLevelTag(const CacheLevel& cache);

// The level and kind of a tag cacheLevelTag wrote; false, leaving `cache` as
// it was, when `tag` is not one.
bool readCacheLevelTag(const std::string& tag, CacheLevel& cache);

// How many processors a list such as "0-3,8" names; 0 when it is not one.
int processorsInList(const std::string& list);
