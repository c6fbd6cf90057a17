#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "harness/platform_info.h"

// The Linux files behind processorModel() and processorCaches(), read from
// any path so that tests can hand them files of their own making.

// The first "model name" of a /proc/cpuinfo, or "unknown".
std::string modelNameIn(const std::filesystem::path& cpuinfo);

// The caches described in a /sys/devices/system/cpu/cpuN/cache directory: one
// indexK directory per cache, with the files level, type, size and
// shared_cpu_list. A cache without a readable level or type is left out.
std::vector<CacheLevel> cacheLevelsIn(const std::filesystem::path& cacheDirectory);
