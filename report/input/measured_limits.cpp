#include "report/input/measured_limits.h"

#include <cmath>
#include <cstdint>

#include "harness/result_formats.h"
#include "report/input/csv_input.h"
#include "report/input/input_error.h"

namespace {

const std::vector<std::string>& limitsColumns = limitsFileFormat.columns;

}  // namespace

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
            CacheLevel cache;
            if (quantity.rfind("cacheL", 0) == 0 && readCacheLevelTag(quantity.substr(6), cache)) {
                // The probe writes whole KiB, with three decimals.
                cache.sizeKiB = median > 0 ? static_cast<std::uintmax_t>(std::llround(median)) : 0;
                cache.nbSharing = nbThreads;
                if (cache.sizeKiB > 0) limits.caches.push_back(cache);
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
