/*
 * Reads the file of single timed runs and condenses it into spreads for the measurements of one
 * benchmark. readRankRuns checks each row through readRankRunRow, holds the run numbers to an
 * unbroken count and keeps the rows in file order. attachRankRuns then groups them by run id,
 * size, ranks and threads, and stores for each measurement the spread of the run id that comes
 * last in the file, with the serial runs of that same id beside it. It relies on the file order
 * and on the checks made while reading.
 */
#include "report/input/rank_runs.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

#include "harness/measurement_bounds.h"
#include "harness/median.h"
#include "harness/median_interval.h"
#include "report/input/csv_input.h"
#include "report/input/input_error.h"

namespace {

// Gives for instance "pi size 1000, 1 rank x 4 threads, of run r7", with "the serial runs" in
// place of the team for a serial run.
std::string measurementWords(const RecordedRankRun& run) {
    const std::string team =
        run.serial()
            ? "the serial runs"
            : std::to_string(run.nbRanks) + (run.nbRanks == 1 ? " rank" : " ranks") + " x " +
                  std::to_string(run.nbThreads) + (run.nbThreads == 1 ? " thread" : " threads");
    return run.benchmark + " size " + std::to_string(run.size) + ", " + team + ", of run " +
           run.runId;
}

RecordedRankRun readRankRunRow(const std::filesystem::path& file, const CsvRow& row) {
    const std::string& benchmark = row.field("benchmark");
    if (benchmark != "vector" && benchmark != "pi") {
        throw InputError(file.string(), row.line,
                         row.fieldName("benchmark") + ": expected vector or pi, found \"" +
                             printableExcerpt(benchmark) + "\"");
    }
    // The braces are evaluated left to right, so the first bad column in this order is the one
    // reported. The 0 holds the place of seconds, which is read just below.
    RecordedRankRun run{benchmark,
                        wholeNumberAtLeast(file, row, "ranks", 1),
                        wholeNumberAtLeast(file, row, "size", 1),
                        wholeNumberAtLeast(file, row, "nbThreads", mpiRunsFileSerialThreads),
                        wholeNumberAtLeast(file, row, "run", 1),
                        0,
                        wholeNumberAtLeast(file, row, "grantedThreads", 1),
                        row.field("runId"),
                        row.line};
    run.seconds = boundedNumberField(file, row, "seconds", longestTimedInterval,
                                     "no timed run of a sweep lasts a day");
    // The serial runs are the root's alone: no other rank takes part.
    if (run.serial() && run.nbRanks != 1) {
        // attachRankRuns looks serial runs up under 1 rank, so a serial row with another count
        // would never be found there.
        throw InputError(file.string(), row.line,
                         row.fieldName("nbThreads") + ": " +
                             std::to_string(mpiRunsFileSerialThreads) +
                             " files the serial runs, which are 1 rank's, found " +
                             row.field("ranks") + " ranks");
    }
    if (run.runId.empty()) {
        throw InputError(file.string(), row.line,
                         row.fieldName("runId") + ": expected the run's identifier, found nothing");
    }
    return run;
}

}  // namespace

std::optional<RecordedRankRuns> readRankRuns(const std::filesystem::path& directory) {
    RecordedRankRuns recorded;
    recorded.file = directory / mpiRunsFileFormat.fileName;
    const std::filesystem::path& file = recorded.file;
    // The number and line of the last run read of each measurement.
    using Measurement = std::tuple<std::string, std::string, int, int, int>;
    std::map<Measurement, std::pair<int, int>> lastRun;
    const auto found = readCsvRowsIfAny(file, mpiRunsFileFormat, [&](const CsvRow& row) {
        RecordedRankRun run = readRankRunRow(file, row);
        const Measurement measurement{run.runId, run.benchmark, run.nbRanks, run.size,
                                      run.nbThreads};
        const auto earlier = lastRun.find(measurement);
        const int expected = earlier == lastRun.end() ? 1 : earlier->second.first + 1;
        if (run.run != expected) {
            const std::string where =
                earlier == lastRun.end() ? " comes first"
                                         : " follows run " + std::to_string(earlier->second.first) +
                                               " on line " + std::to_string(earlier->second.second);
            throw InputError(file.string(), row.line,
                             row.fieldName("run") + ": run " + row.field("run") + " of " +
                                 measurementWords(run) + where + ": expected run " +
                                 std::to_string(expected));
        }
        lastRun[measurement] = {run.run, run.line};
        recorded.runs.push_back(std::move(run));
    });
    if (!found) return std::nullopt;
    return recorded;
}

bool holdsRunsOf(const RecordedRankRuns& recorded, const std::string& benchmark) {
    return std::any_of(recorded.runs.begin(), recorded.runs.end(),
                       [&](const RecordedRankRun& run) { return run.benchmark == benchmark; });
}

namespace {

// `runs` must not be empty, as its first element seeds the extremes; attachRankRuns creates a list
// only by adding to it. Times of 2.0, 1.5 and 3.0 give a fastest of 1.5, a slowest of 3.0 and a
// centralTime of 2.0.
RunSpread spreadOfRuns(const std::vector<const RecordedRankRun*>& runs) {
    RunSpread spread;
    spread.fastest = runs.front()->seconds;
    spread.slowest = runs.front()->seconds;
    spread.fewestGranted = runs.front()->grantedThreads;
    spread.firstLine = runs.front()->line;
    std::vector<double> seconds;
    for (const RecordedRankRun* run : runs) {
        spread.fastest = std::min(spread.fastest, run->seconds);
        spread.slowest = std::max(spread.slowest, run->seconds);
        spread.fewestGranted = std::min(spread.fewestGranted, run->grantedThreads);
        seconds.push_back(run->seconds);
    }
    spread.nbRuns = static_cast<int>(seconds.size());
    spread.centralTime = median(seconds);
    const MedianInterval interval = medianIntervalOf(seconds);
    spread.intervalLower = interval.lower;
    spread.intervalUpper = interval.upper;
    spread.coverage = interval.coverage;
    spread.nbFarFromCentre = nbFarFrom(seconds, spread.centralTime);
    return spread;
}

}  // namespace

void attachRankRuns(RankResults& results, const RecordedRankRuns& recorded) {
    results.runsFile = recorded.file;
    // By run id, size, ranks and threads, in the order of the file.
    using Cell = std::tuple<std::string, int, int, int>;
    std::map<Cell, std::vector<const RecordedRankRun*>> byCell;
    std::map<std::tuple<int, int, int>, std::string> lastRunOf;
    for (const RecordedRankRun& run : recorded.runs) {
        if (run.benchmark != results.name) continue;
        // The lists point into recorded.runs, which must not change while they are in use;
        // spreadOfRuns copies the figures out, so the results keep no pointers.
        byCell[{run.runId, run.size, run.nbRanks, run.nbThreads}].push_back(&run);
        // Later rows overwrite earlier ones. If run A and then run B timed the same size, ranks
        // and threads, B is kept and A's times are not mixed in.
        if (!run.serial()) lastRunOf[{run.size, run.nbRanks, run.nbThreads}] = run.runId;
    }
    for (const RankMeasurement& m : results.measurements) {
        const std::tuple<int, int, int> key{m.size, m.nbRanks, m.nbThreads};
        const auto last = lastRunOf.find(key);
        if (last == lastRunOf.end()) continue;
        const std::string& runId = last->second;
        // The list exists, because the row that set lastRunOf was also added to byCell under this
        // run id.
        results.runs[key] = spreadOfRuns(byCell.at({runId, m.size, m.nbRanks, m.nbThreads}));
        const auto serial = byCell.find({runId, m.size, 1, mpiRunsFileSerialThreads});
        // Filed under the team's key, so the same serial spread can stand under several teams.
        // When this run id has no serial runs no entry is made, and those of another run id are
        // not used instead.
        if (serial != byCell.end()) results.serialRuns[key] = spreadOfRuns(serial->second);
    }
}
