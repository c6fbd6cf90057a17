#include "report/input/measured_limits.h"

#include <cstdio>

#include "harness/result_formats.h"
#include "report/input/csv_input.h"
#include "report/input/input_error.h"

namespace {

const std::vector<std::string>& limitsColumns = limitsFileFormat.columns;

// "l2", "l1d": the level and kind of a cache name after its prefix.
bool cacheNamed(const std::string& name, RecordedCache& cache) {
    int level = 0;
    char kind = 'u';
    int used = 0;
    if (std::sscanf(name.c_str(), "%d%n", &level, &used) != 1 || level < 1) return false;
    const std::string rest = name.substr(static_cast<std::size_t>(used));
    if (rest == "d" || rest == "i") {
        kind = rest[0];
    } else if (!rest.empty()) {
        return false;
    }
    cache.level = level;
    cache.kind = kind;
    return true;
}

}  // namespace

std::vector<RecordedCache> cachesInDetails(const std::vector<std::string>& details) {
    std::vector<RecordedCache> caches;
    for (const std::string& line : details) {
        if (line.rfind("cache l", 0) != 0) continue;
        const auto colon = line.find(": ");
        RecordedCache cache;
        if (colon == std::string::npos || !cacheNamed(line.substr(7, colon - 7), cache)) continue;
        const std::string value = line.substr(colon + 2);
        double sizeKiB = 0;
        int used = 0;
        if (std::sscanf(value.c_str(), "%lf KiB%n", &sizeKiB, &used) != 1 || used == 0 ||
            !(sizeKiB > 0))
            continue;
        cache.sizeKiB = sizeKiB;
        if (value.find(", private") != std::string::npos) cache.nbSharing = 1;
        caches.push_back(cache);
    }
    return caches;
}

std::optional<MeasuredLimits> readMeasuredLimits(const std::filesystem::path& directory) {
    MeasuredLimits limits;
    limits.file = directory / limitsFileFormat.fileName;
    const std::string name = limits.file.string();
    const auto found =
        readCsvRowsIfAny(limits.file, limitsFileFormat.readableHeaders(), [&](const CsvRow& row) {
            const std::string& quantity = row.fields[0];
            const int nbThreads = wholeNumberField(limits.file, row, 1, limitsColumns);
            const int size = wholeNumberField(limits.file, row, 2, limitsColumns);
            const double median = finiteNumberField(limits.file, row, 3, limitsColumns);
            for (std::size_t column = 4; column <= 5; ++column)
                finiteNumberField(limits.file, row, column, limitsColumns);
            wholeNumberField(limits.file, row, 7, limitsColumns);
            RecordedCache cache;
            if (quantity.rfind("cacheL", 0) == 0 && cacheNamed(quantity.substr(6), cache)) {
                cache.sizeKiB = median;
                cache.nbSharing = nbThreads;
                if (median > 0) limits.caches.push_back(cache);
                return;
            }
            if (nbThreads < 1) {
                throw InputError(
                    name, row.line,
                    "field 2 (nbThreads): a team has at least 1 thread, found " + row.fields[1]);
            }
            if (quantity == "forkJoinLoop") {
                limits.forkJoinLoop[nbThreads] = median;
            } else if (quantity == "forkJoinReduction") {
                limits.forkJoinReduction[nbThreads] = median;
            } else if (quantity == "bandwidth") {
                if (size < 1 || !(median > 0)) {
                    throw InputError(name, row.line,
                                     "a bandwidth needs a positive size and figure, found size " +
                                         row.fields[2] + " and " + row.fields[3]);
                }
                limits.bandwidth[size][nbThreads] = median;
            } else {
                throw InputError(
                    name, row.line,
                    "field 1 (quantity): unknown quantity \"" + printableExcerpt(quantity) + "\"");
            }
        });
    if (!found) return std::nullopt;
    return limits;
}
