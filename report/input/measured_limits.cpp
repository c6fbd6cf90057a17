/*
 * Reads the limits file of a directory into a MeasuredLimits, row by row. The callback first
 * settles which quantity a row holds, then takes range and unit from boundsOf, and last files the
 * median under the caches, a fork-join map or the bandwidth map. That order matters, because
 * boundsOf treats whatever is neither a cache nor a fork-join quantity as bandwidth. A file that
 * is not there gives nothing, while one with only a header gives limits without figures.
 */
#include "report/input/measured_limits.h"

#include <cmath>
#include <cstdint>

#include "harness/measurement_bounds.h"
#include "harness/result_formats.h"
#include "harness/text_format.h"
#include "report/input/csv_input.h"
#include "report/input/input_error.h"

namespace {

// What a quantity's figures are measured in, and the range a measurement of
// it can fall in.
struct QuantityBounds {
    const char* unit;
    double lowest;
    double highest;
    std::string why;
};

QuantityBounds boundsOf(const std::string& quantity) {
    if (quantity.rfind(cacheQuantityPrefix, 0) == 0) {
        return {cacheSizeUnit, 0, mostCacheKiB,
                "a cache holds from 0 to " + printed("%g", mostCacheKiB) + " KiB"};
    }
    if (quantity == forkJoinLoopQuantity || quantity == forkJoinReductionQuantity) {
        // The range reaches below zero, so a negative cost is kept as measured rather than
        // refused.
        return {forkJoinUnit, -mostForkJoinMicroseconds, mostForkJoinMicroseconds,
                "a region costs less than a day, either way"};
    }
    return {bandwidthUnit, 0, mostGigabytesPerSecond,
            "no memory moves more than " + printed("%g", mostGigabytesPerSecond) + " GB/s"};
}

}  // namespace

std::optional<MeasuredLimits> readMeasuredLimits(const std::filesystem::path& directory) {
    MeasuredLimits limits;
    limits.file = directory / limitsFileFormat.fileName;
    const std::string name = limits.file.string();
    const auto found = readCsvRowsIfAny(limits.file, limitsFileFormat, [&](const CsvRow& row) {
        const std::string& quantity = row.field("quantity");
        const int nbThreads = wholeNumberField(limits.file, row, "nbThreads");
        const int size = wholeNumberField(limits.file, row, "size");
        CacheLevel cache;
        // The prefix is tested first because substr throws when the text is shorter than the
        // prefix. A cache name whose tag cannot be read leaves isCache false and is then checked
        // against the other quantities.
        const bool isCache =
            quantity.rfind(cacheQuantityPrefix, 0) == 0 &&
            readCacheLevelTag(quantity.substr(std::string(cacheQuantityPrefix).size()), cache);
        if (!isCache && quantity != forkJoinLoopQuantity && quantity != forkJoinReductionQuantity &&
            quantity != bandwidthQuantity) {
            throw InputError(name, row.line,
                             row.fieldName("quantity") + ": unknown quantity \"" +
                                 printableExcerpt(quantity) + "\"");
        }
        const QuantityBounds bounds = boundsOf(quantity);
        const double median = rangedNumberField(limits.file, row, "median", bounds.lowest,
                                                bounds.highest, bounds.why);
        // These two are checked but not stored, so a row is refused for them even though only its
        // median is used.
        for (const char* column : {"lowest", "highest"}) {
            rangedNumberField(limits.file, row, column, bounds.lowest, bounds.highest, bounds.why);
        }
        if (row.field("unit") != bounds.unit) {
            throw InputError(name, row.line,
                             row.fieldName("unit") + ": " + printableExcerpt(quantity) + " is in " +
                                 bounds.unit + ", found \"" + printableExcerpt(row.field("unit")) +
                                 "\"");
        }
        wholeNumberField(limits.file, row, "grantedThreads");
        if (isCache) {
            // The probe writes whole KiB, with three decimals.
            cache.sizeKiB = median > 0 ? static_cast<std::uintmax_t>(std::llround(median)) : 0;
            // In a cache row nbThreads feeds nbSharing instead of naming a team, which is why the
            // test for at least 1 thread comes after this branch.
            cache.nbSharing = nbThreads;
            // A size of 0 is accepted but leaves no entry; 32.000 is stored as 32.
            if (cache.sizeKiB > 0) limits.caches.push_back(cache);
            return;
        }
        if (nbThreads < 1) {
            throw InputError(name, row.line,
                             row.fieldName("nbThreads") + ": a team has at least 1 thread, found " +
                                 row.field("nbThreads"));
        }
        if (quantity == forkJoinLoopQuantity) {
            // A later row for the same team replaces the earlier one.
            limits.forkJoinLoop[nbThreads] = median;
        } else if (quantity == forkJoinReductionQuantity) {
            limits.forkJoinReduction[nbThreads] = median;
        } else {
            // The range from boundsOf starts at 0 and includes it, so a bandwidth of 0 has to be
            // refused here.
            if (size < 1 || !(median > 0)) {
                throw InputError(name, row.line,
                                 "a bandwidth needs a positive size and figure, found size " +
                                     row.field("size") + " and " + row.field("median"));
            }
            limits.bandwidth[size][nbThreads] = median;
        }
    });
    if (!found) return std::nullopt;
    return limits;
}
