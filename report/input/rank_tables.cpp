#include "report/input/rank_tables.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "harness/measurement_bounds.h"
#include "harness/result_formats.h"
#include "harness/text_format.h"
#include "report/input/csv_input.h"
#include "report/input/input_error.h"
#include "report/input/row_keys.h"

namespace {

// speedUp and efficacity are printed with six decimals from single-precision
// values: the quotient of the printed figures strays from the printed
// efficacity by the two roundings and the float's last digits, no more.
constexpr double efficacityRounding = 2e-6;
constexpr double floatPrecision = 1e-6;

int positiveField(const std::filesystem::path& file, const CsvRow& row, const char* column,
                  const char* what) {
    const int value = wholeNumberField(file, row, column);
    if (value < 1) {
        throw InputError(file.string(), row.line,
                         row.fieldName(column) + ": " + what + ", found " + row.field(column));
    }
    return value;
}

// sizeColumn is the column that holds what the size counts.
RankMeasurement readRankRow(const std::filesystem::path& file, const CsvRow& row,
                            const CsvFileFormat& format, const char* sizeColumn) {
    const int nbRanks = positiveField(file, row, "ranks", "a run has at least 1 rank");
    const int nbThreads = positiveField(file, row, "nbThreads", "a team has at least 1 thread");
    const int size = positiveField(file, row, sizeColumn, "expected a positive size");
    const double nbWorkers = static_cast<double>(nbRanks) * nbThreads;
    // The bounds of the single-process files, with every thread of every rank
    // in the team.
    const double mostSpeedUp = mostSpeedUpPerThread * nbWorkers;
    const std::string team =
        plural(nbRanks, "rank", "ranks") + " x " + plural(nbThreads, "thread", "threads");
    const double executionTime = boundedNumberField(
        file, row, "executionTime", longestTimedInterval, "no timed run of a sweep lasts a day");
    const double speedUp = boundedNumberField(
        file, row, "speedUp", mostSpeedUp,
        team + " are at most " + printed("%g", mostSpeedUp) + " times as fast as one process");
    const double efficacity = boundedNumberField(
        file, row, "efficacity", mostSpeedUpPerThread,
        "it is the speed-up per thread, at most " + printed("%g", mostSpeedUpPerThread));
    const double expected = speedUp / nbWorkers;
    if (std::fabs(efficacity - expected) > efficacityRounding + floatPrecision * expected) {
        throw InputError(file.string(), row.line,
                         row.fieldName("efficacity") + ": " +
                             printableExcerpt(row.field("efficacity")) + " is not the speed-up " +
                             printableExcerpt(row.field("speedUp")) + " over the " +
                             printed("%g", nbWorkers) + " threads of " + team + " (" +
                             printed("%.7g", expected) + ")");
    }
    if (format.hasColumn("pi")) piEstimateField(file, row, "pi");
    return RankMeasurement{nbRanks, nbThreads, size, executionTime, speedUp, row.line};
}

RankResults readRankResults(const char* name, const char* title,
                            const std::filesystem::path& directory, const CsvFileFormat& format,
                            const char* sizeColumn) {
    const std::filesystem::path file = directory / format.fileName;
    RankResults results;
    results.name = name;
    results.title = title;
    results.file = file;
    // A measurement taken up again at the end of the study, or a later run of
    // the same rank count into the same files, measured again: its row
    // stands, the earlier one is set aside.
    std::map<std::tuple<int, int, int>, RankMeasurement> latest;
    readCsvRows(file, format, [&](const CsvRow& row) {
        const RankMeasurement m = readRankRow(file, row, format, sizeColumn);
        const auto key = std::make_tuple(m.size, m.nbRanks, m.nbThreads);
        const auto earlier = latest.find(key);
        if (earlier == latest.end()) {
            latest.emplace(key, m);
            return;
        }
        if (results.nbReplaced++ == 0) {
            results.firstRepeatedLine = m.line;
            results.firstReplacedLine = earlier->second.line;
        }
        earlier->second = m;
    });
    if (latest.empty()) throw NoMeasurements(file.string());
    for (const auto& [key, m] : latest) results.measurements.push_back(m);
    return results;
}

}  // namespace

std::vector<int> RankResults::sizes() const { return sizesInOrder(measurements); }

std::vector<int> RankResults::rankCounts() const {
    return distinctValues(measurements, &RankMeasurement::nbRanks);
}

RankResults readMpiVectorResults(const std::filesystem::path& directory) {
    return readRankResults("vector", "vector addition over ranks", directory, mpiVectorFileFormat,
                           "size");
}

RankResults readMpiPiResults(const std::filesystem::path& directory) {
    return readRankResults("pi", "pi by the midpoint rule over ranks", directory, mpiPiFileFormat,
                           "nbPas");
}
