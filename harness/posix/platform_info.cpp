/*
 * Describes the machine and surroundings of the process: environment, OpenMP runtime, host name,
 * processor model, processor count and caches. The readers of /proc and /sys files take a path,
 * and processorModel and processorCaches call them with the system's own. What cannot be found
 * comes back as "unknown", zero or an empty list, not as an error.
 */
#include "harness/posix/platform_info.h"

#include <dlfcn.h>
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <system_error>

#include "harness/platform_info.h"

extern char** environ;

namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Empty when the file cannot be read.
std::string firstLineOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return trimmed(line);
}

// "48K" as sysfs writes it; a size without a unit is in bytes.
std::uintmax_t kibibytesIn(const std::string& text) {
    const char* end = text.data() + text.size();
    std::uintmax_t value = 0;
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc()) return 0;
    // What follows the digits is the unit: "48K" gives 48, "2M" gives 2048 and a bare "32768"
    // gives 32. An unknown unit gives 0, as does text that does not start with a number.
    const std::string unit(at, end);
    if (unit.empty()) return value / 1024;
    if (unit == "K") return value;
    if (unit == "M") return value * 1024;
    if (unit == "G") return value * 1024 * 1024;
    return 0;
}

// Within a level, data caches sort before instruction caches, and unified ones come last.
int kindOrder(char kind) { return kind == 'd' ? 0 : kind == 'i' ? 1 : 2; }

}  // namespace

std::vector<std::string> environmentVariables() {
    std::vector<std::string> variables;
    // environ itself can be null, for instance after clearenv.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
        variables.emplace_back(*entry);
    return variables;
}

// Which shared object answers omp_get_num_threads tells libgomp from libomp
// (or from a copy linked in statically).
std::string openmpRuntimeName() {
    Dl_info info{};
    const auto symbol = reinterpret_cast<void*>(&omp_get_num_threads);
    // dladdr returns 0 on failure, unlike most calls of the C library.
    if (dladdr(symbol, &info) == 0 || info.dli_fname == nullptr) return "unknown";
    const char* path = info.dli_fname;
    const char* base = std::strrchr(path, '/');
    return base != nullptr ? base + 1 : path;
}

std::string modelNameIn(const std::filesystem::path& cpuinfo) {
    std::ifstream in(cpuinfo);
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        // The key is padded with a tab before its colon, hence the trimming. Only the first colon
        // splits the line, so a model name that contains one stays whole.
        if (colon == std::string::npos || trimmed(line.substr(0, colon)) != "model name") continue;
        const std::string model = trimmed(line.substr(colon + 1));
        return model.empty() ? "unknown" : model;
    }
    return "unknown";
}

std::vector<CacheLevel> cacheLevelsIn(const std::filesystem::path& cacheDirectory) {
    std::vector<CacheLevel> caches;
    std::error_code error;
    // With the error_code overloads nothing is thrown for the directory itself: a missing one
    // gives no caches, and a failed step ends the loop with those found so far.
    for (std::filesystem::directory_iterator entry(cacheDirectory, error), end;
         !error && entry != end; entry.increment(error)) {
        const std::filesystem::path index = entry->path();
        // rfind from position 0 can match only at the start, so this is a prefix test.
        if (index.filename().string().rfind("index", 0) != 0) continue;
        CacheLevel cache;
        const std::string level = firstLineOf(index / "level");
        const auto [next, levelError] =
            std::from_chars(level.data(), level.data() + level.size(), cache.level);
        // The whole text must be a number of at least 1: an unreadable file gives an empty line
        // and is skipped here, as "2x" would be.
        if (levelError != std::errc() || next != level.data() + level.size() || cache.level < 1)
            continue;
        const std::string type = firstLineOf(index / "type");
        if (type == "Data") {
            cache.kind = 'd';
        } else if (type == "Instruction") {
            cache.kind = 'i';
        } else if (type == "Unified") {
            cache.kind = 'u';
        } else {
            continue;
        }
        cache.sizeKiB = kibibytesIn(firstLineOf(index / "size"));
        cache.sharedBy = firstLineOf(index / "shared_cpu_list");
        cache.nbSharing = processorsInList(cache.sharedBy);
        caches.push_back(cache);
    }
    // A directory is listed in no particular order. Sorted, a usual processor reads level 1 data,
    // level 1 instruction, level 2, level 3.
    std::sort(caches.begin(), caches.end(), [](const CacheLevel& a, const CacheLevel& b) {
        return a.level != b.level ? a.level < b.level : kindOrder(a.kind) < kindOrder(b.kind);
    });
    return caches;
}

int machineProcessorCount() {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    // Zero stands for a count the system does not give.
    return online > 0 ? static_cast<int>(online) : 0;
}

std::string hostName() {
    // Zeroed, and gethostname is told of one byte less, so the last byte stays a terminator even
    // for a name cut short.
    char name[256] = {};
    // A name that fills the buffer may come without its terminator.
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "unknown";
    return name;
}

std::string processorModel() { return modelNameIn("/proc/cpuinfo"); }

// Some virtual machines show no cache directory in sysfs. The C library can
// still ask the processor itself for the sizes, though not which processors
// share each cache.
std::vector<CacheLevel> processorCaches() {
    std::vector<CacheLevel> caches = cacheLevelsIn("/sys/devices/system/cpu/cpu0/cache");
    if (!caches.empty()) return caches;
    struct Query {
        int name;
        int level;
        char kind;
    };
    // Listed in the order cacheLevelsIn sorts by, so both ways of finding the caches give the same
    // order.
    const Query queries[] = {
        {_SC_LEVEL1_DCACHE_SIZE, 1, 'd'}, {_SC_LEVEL1_ICACHE_SIZE, 1, 'i'},
        {_SC_LEVEL2_CACHE_SIZE, 2, 'u'},  {_SC_LEVEL3_CACHE_SIZE, 3, 'u'},
        {_SC_LEVEL4_CACHE_SIZE, 4, 'u'},
    };
    for (const Query& query : queries) {
        const long bytes = sysconf(query.name);
        // sysconf answers 0 or -1 for a size it does not know or a level that is absent.
        if (bytes <= 0) continue;
        CacheLevel cache;
        cache.level = query.level;
        cache.kind = query.kind;
        cache.sizeKiB = static_cast<std::uintmax_t>(bytes) / 1024;
        caches.push_back(cache);
    }
    return caches;
}
