/*
 * Reads one benchmark's CSV file into a list of measurements checked field by field, one per pair
 * of size and team size, and wraps it with the words used to present it. The public readers differ
 * only in names, file format and size column, and share one path through the row reader. That path
 * leaves the list sorted by size, then team size, an order that sizes() relies on. A row that
 * breaks a limit ends the read with an exception, so no partly read result is returned.
 */
#include "report/input/result_tables.h"

#include <algorithm>

#include "harness/kernel_name.h"
#include "harness/measurement_bounds.h"
#include "harness/result_formats.h"
#include "harness/text_format.h"
#include "report/input/csv_input.h"
#include "report/input/input_error.h"
#include "report/input/row_keys.h"

namespace {

// The realEfficacity column is the speed-up over this number whatever the team size: a speed-up of
// 6 stands there as 1.5 for 8 threads as for 16.
constexpr double realEfficacityDivisor = 4;

// sizeColumn is the column that holds what the size counts: elements, or
// integration steps.
std::vector<Measurement> readMeasurements(const std::filesystem::path& file,
                                          const CsvFileFormat& format, const char* sizeColumn) {
    std::vector<Measurement> measurements;
    // An index, not a pointer, because push_back may move the measurements while the rows are
    // still being read.
    std::map<std::pair<int, int>, std::size_t> seen;  // index in measurements
    readCsvRows(file, format, [&](const CsvRow& row) {
        const int nbThreads = wholeNumberField(file, row, "nbThreads");
        const int size = wholeNumberField(file, row, sizeColumn);
        if (nbThreads < 1) {
            throw InputError(file.string(), row.line,
                             row.fieldName("nbThreads") + ": a team has at least 1 thread, found " +
                                 row.field("nbThreads"));
        }
        if (size < 1) {
            throw InputError(file.string(), row.line,
                             row.fieldName(sizeColumn) + ": expected a positive size, found " +
                                 row.field(sizeColumn));
        }
        // The limit grows with the team, so nbThreads has to be checked before it: a zero or
        // negative team would give a meaningless bound.
        const double mostSpeedUp = mostSpeedUpPerThread * nbThreads;
        const std::string speedUpLimit = "a team of " + row.field("nbThreads") + " is at most " +
                                         printed("%g", mostSpeedUp) +
                                         " times as fast as one thread";
        const double executionTime =
            boundedNumberField(file, row, "executionTime", longestTimedInterval,
                               "no timed run of a sweep lasts a day");
        const double speedUp = boundedNumberField(file, row, "speedUp", mostSpeedUp, speedUpLimit);
        // Called for the check alone: the value is dropped, since Measurement has no field for it.
        // The same goes for realEfficacity and pi below.
        boundedNumberField(
            file, row, "efficacity", mostSpeedUpPerThread,
            "it is the speed-up per thread, at most " + printed("%g", mostSpeedUpPerThread));
        boundedNumberField(file, row, "realEfficacity", mostSpeedUp / realEfficacityDivisor,
                           "it is a quarter of the speed-up, " + speedUpLimit);
        if (format.hasColumn("pi")) piEstimateField(file, row, "pi");
        // A measurement taken up again at the end of a sweep appends a row that
        // supersedes its first: the later row stands, and must still be the
        // median of all the measurement's runs, which the runs file checks.
        const Measurement m{nbThreads, size, executionTime, speedUp, row.line};
        // emplace leaves an existing entry as it is and returns it. The index offered is the place
        // push_back is about to fill, so it is right only if taken before the push. With rows
        // (1000, 2), (1000, 4), (1000, 2), the third finds index 0 and replaces the first, line
        // number included.
        const auto [earlier, isNew] =
            seen.emplace(std::make_pair(size, nbThreads), measurements.size());
        if (isNew) {
            measurements.push_back(m);
        } else {
            measurements[earlier->second] = m;
        }
    });
    if (measurements.empty()) {
        throw NoMeasurements(file.string());
    }
    // A superseding row took its predecessor's place, so each key occurs once and the sort has no
    // ties to settle.
    std::sort(measurements.begin(), measurements.end(),
              [](const Measurement& a, const Measurement& b) {
                  return std::make_pair(a.size, a.nbThreads) < std::make_pair(b.size, b.nbThreads);
              });
    return measurements;
}

}  // namespace

// The measurements are ordered by size.
std::vector<int> BenchmarkResults::sizes() const { return sizesInOrder(measurements); }

// Team sizes start again at each size, so equal values are not neighbours here and need the set
// that distinctValues uses.
std::vector<int> BenchmarkResults::teamSizes() const {
    return distinctValues(measurements, &Measurement::nbThreads);
}

namespace {

// Fills in only what the CSV file gives; the runs, the command and the cut-short marks keep their
// defaults. The texts are copied into strings, so callers may pass pointers to temporaries.
BenchmarkResults readBenchmarkResults(const char* name, const char* title, const char* sizeWords,
                                      const std::filesystem::path& directory,
                                      const CsvFileFormat& format, const char* sizeColumn) {
    BenchmarkResults results;
    results.name = name;
    results.title = title;
    results.sizeWords = sizeWords;
    results.file = directory / format.fileName;
    results.measurements = readMeasurements(results.file, format, sizeColumn);
    return results;
}

}  // namespace

BenchmarkResults readVectorResults(const std::filesystem::path& directory) {
    return readBenchmarkResults("vector", "vector addition", "vector length (elements)", directory,
                                vectorFileFormat, "size");
}

BenchmarkResults readPiResults(const std::filesystem::path& directory) {
    return readBenchmarkResults("pi", "pi by the midpoint rule", "integration steps", directory,
                                piFileFormat, "nbPas");
}

BenchmarkResults readKernelResults(const std::filesystem::path& directory,
                                   const std::string& name) {
    const std::string fileName = kernelFileName(name);
    // fileName is a named local so that the characters behind this pointer outlast the read below.
    const CsvFileFormat format{fileName.c_str(), vectorFileFormat.columns,
                               vectorFileFormat.olderColumns};
    BenchmarkResults results = readBenchmarkResults(name.c_str(), ("kernel " + name).c_str(),
                                                    "size", directory, format, "size");
    // From here staticBlocks() answers false for this kernel, until declaresStaticBlocks is set.
    results.ownKernel = true;
    return results;
}
