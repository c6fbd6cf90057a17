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

int positiveField(const std::filesystem::path& file, const CsvRow& row, std::size_t column,
                  const std::vector<std::string>& columns, const char* what) {
    const int value = wholeNumberField(file, row, column, columns);
    if (value < 1) {
        throw InputError(file.string(), row.line,
                         "field " + std::to_string(column + 1) + " (" + columns[column] +
                             "): " + what + ", found " + row.fields[column]);
    }
    return value;
}

RankMeasurement readRankRow(const std::filesystem::path& file, const CsvRow& row,
                            const std::vector<std::string>& columns) {
    const int nbRanks = positiveField(file, row, 0, columns, "a run has at least 1 rank");
    const int nbThreads = positiveField(file, row, 1, columns, "a team has at least 1 thread");
    const int size = positiveField(file, row, 2, columns, "expected a positive size");
    const double nbWorkers = static_cast<double>(nbRanks) * nbThreads;
    // The bounds of the single-process files, with every thread of every rank
    // in the team.
    const double mostSpeedUp = mostSpeedUpPerThread * nbWorkers;
    const std::string team =
        plural(nbRanks, "rank", "ranks") + " x " + plural(nbThreads, "thread", "threads");
    const double executionTime = boundedNumberField(file, row, 3, columns, longestTimedInterval,
                                                    "no timed run of a sweep lasts a day");
    const double speedUp = boundedNumberField(
        file, row, 4, columns, mostSpeedUp,
        team + " are at most " + printed("%g", mostSpeedUp) + " times as fast as one process");
    const double efficacity = boundedNumberField(
        file, row, 5, columns, mostSpeedUpPerThread,
        "it is the speed-up per thread, at most " + printed("%g", mostSpeedUpPerThread));
    const double expected = speedUp / nbWorkers;
    if (std::fabs(efficacity - expected) > efficacityRounding + floatPrecision * expected) {
        throw InputError(file.string(), row.line,
                         "field 6 (efficacity): " + printableExcerpt(row.fields[5]) +
                             " is not the speed-up " + printableExcerpt(row.fields[4]) +
                             " over the " + printed("%g", nbWorkers) + " threads of " + team +
                             " (" + printed("%.7g", expected) + ")");
    }
    // The pi file's last column.
    if (columns.size() > 6) piEstimateField(file, row, 6, columns);
    return RankMeasurement{nbRanks, nbThreads, size, executionTime, speedUp, row.line};
}

RankResults readRankResults(const char* name, const char* title,
                            const std::filesystem::path& directory, const CsvFileFormat& format) {
    const std::filesystem::path file = directory / format.fileName;
    const std::vector<std::string>& columns = format.columns;
    RankResults results;
    results.name = name;
    results.title = title;
    results.file = file;
    // A measurement taken up again at the end of the study, or a later run of
    // the same rank count into the same files, measured again: its row
    // stands, the earlier one is set aside.
    std::map<std::tuple<int, int, int>, RankMeasurement> latest;
    readCsvRows(file, format.readableHeaders(), [&](const CsvRow& row) {
        const RankMeasurement m = readRankRow(file, row, columns);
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
    return readRankResults("vector", "vector addition over ranks", directory, mpiVectorFileFormat);
}

RankResults readMpiPiResults(const std::filesystem::path& directory) {
    return readRankResults("pi", "pi by the midpoint rule over ranks", directory, mpiPiFileFormat);
}
