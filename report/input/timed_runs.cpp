/*
 * Reads the single timed runs of a results directory and ties them to the rows of a benchmark's
 * own file. readTimedRuns checks the rows and refuses duplicates; attachRuns then groups one
 * benchmark's runs by size and team, sums each group up as a RunSpread, and compares its central
 * time with the time in the results file, so that files from different runs are not read as one.
 * Serial runs are matched by size alone. The measurements must be filled in before attachRuns is
 * called, since the runs are looked up in them.
 */
#include "report/input/timed_runs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

#include "harness/kernel_name.h"
#include "harness/measurement_bounds.h"
#include "harness/median.h"
#include "harness/median_interval.h"
#include "harness/result_formats.h"
#include "harness/text_format.h"
#include "report/input/csv_input.h"
#include "report/input/input_error.h"

namespace {

std::string secondsText(double seconds) { return printed("%.6f s", seconds); }

std::string cellWords(const BenchmarkResults& results, int size, int nbThreads) {
    return results.name + " size " + std::to_string(size) +
           (nbThreads == runsFileSerialThreads ? " (serial run)"
                                               : " with " + std::to_string(nbThreads) + " threads");
}

// The file keeps six decimals of a single-precision time: allow for both
// roundings, and for a mean the writer summed in another order.
bool sameTime(double runsMean, double fileTime) {
    // For a file time of 2 s the runs may differ by 0.000201 s. The fixed part matters near zero,
    // where the relative one vanishes.
    return std::fabs(runsMean - fileTime) <= 1e-6 + 1e-4 * fileTime;
}

// Needs at least one value, as an empty list would divide 0 by 0. attachRuns calls it only for
// cells that some run has created.
double meanOf(const std::vector<double>& values) {
    double sum = 0;
    for (const double value : values) sum += value;
    return sum / static_cast<double>(values.size());
}

}  // namespace

std::optional<RecordedRuns> readTimedRuns(const std::filesystem::path& directory) {
    const std::filesystem::path file = directory / runsFileFormat.fileName;
    RecordedRuns recorded;
    recorded.file = file;
    std::vector<RecordedRun>& runs = recorded.runs;
    // Maps benchmark, size, team and run number to the line that first held them, so that a
    // duplicate's message can point there.
    std::map<std::tuple<std::string, int, int, int>, int> seen;
    const std::optional<CsvColumns> columns =
        readCsvRowsIfAny(file, runsFileFormat, [&](const CsvRow& row) {
            const std::string& benchmark = row.field("benchmark");
            if (!isBuiltInKernel(benchmark) && !kernelNameProblem(benchmark).empty()) {
                throw InputError(file.string(), row.line,
                                 row.fieldName("benchmark") +
                                     ": expected vector, pi or a kernel's name "
                                     "(letters, digits, '-', '_'), found \"" +
                                     printableExcerpt(benchmark) + "\"");
            }
            // The values are matched by position, so their order must stay that of RecordedRun's
            // fields. Braces evaluate from left to right: of several bad columns, the leftmost
            // here is the one reported. The 0 is a placeholder for seconds, filled in next.
            RecordedRun run{benchmark,
                            wholeNumberAtLeast(file, row, "size", 1),
                            wholeNumberAtLeast(file, row, "nbThreads", runsFileSerialThreads),
                            wholeNumberAtLeast(file, row, "run", 1),
                            0,
                            wholeNumberAtLeast(file, row, "grantedThreads", 1),
                            row.line,
                            {},
                            -1};
            run.seconds = boundedNumberField(file, row, "seconds", longestTimedInterval,
                                             "no timed run of a sweep lasts a day");
            // The columns from here on are optional, and a run keeps its initial value where one
            // is absent. A present count or processor time may still be -1, which attachRuns
            // leaves out of its tallies.
            if (row.has("involuntarySwitches")) {
                run.involuntarySwitches = wholeNumberAtLeast(file, row, "involuntarySwitches", -1);
            }
            if (row.has("processorSeconds")) {
                run.processorSeconds = rangedNumberField(
                    file, row, "processorSeconds", -1, longestTimedInterval * mostProcessorsPerRun,
                    "no run of a day keeps that many processors busy");
            }
            if (row.has("runId")) {
                run.runId = row.field("runId");
                // Once the column exists each row must fill it, so namesItsRuns below holds for
                // all the runs and not just for some.
                if (run.runId.empty()) {
                    throw InputError(
                        file.string(), row.line,
                        row.fieldName("runId") + ": expected the run's identifier, found nothing");
                }
            }
            // On a duplicate emplace changes nothing and returns the entry already there, which is
            // how the earlier line is known.
            const auto [earlier, isNew] = seen.emplace(
                std::make_tuple(run.benchmark, run.size, run.nbThreads, run.run), row.line);
            if (!isNew) {
                throw InputError(file.string(), row.line,
                                 "run " + row.field("run") + " of " + benchmark + " size " +
                                     row.field("size") + " with " + row.field("nbThreads") +
                                     " threads is already on line " +
                                     std::to_string(earlier->second));
            }
            runs.push_back(std::move(run));
        });
    if (!columns) return std::nullopt;
    recorded.namesItsRuns = columns->has("runId");
    return recorded;
}

void attachRuns(BenchmarkResults& results, const std::vector<RecordedRun>& runs,
                const std::filesystem::path& runsFile) {
    // The pointers lead into results.measurements, so that vector must not grow or be reordered
    // while this function runs.
    std::map<std::pair<int, int>, const Measurement*> measured;
    std::set<int> sizes;
    for (const auto& m : results.measurements) {
        measured[{m.size, m.nbThreads}] = &m;
        sizes.insert(m.size);
    }
    // Without measurements this is 0, below the smallest size a run may have, so any serial run
    // then counts as past the last size.
    const int lastSize = sizes.empty() ? 0 : *sizes.rbegin();

    std::map<std::pair<int, int>, RunSpread> spreads;
    std::map<std::pair<int, int>, std::vector<double>> seconds;
    for (const RecordedRun& run : runs) {
        if (run.benchmark != results.name) continue;
        const bool serial = run.nbThreads == runsFileSerialThreads;
        const bool known =
            serial ? sizes.count(run.size) > 0 : measured.count({run.size, run.nbThreads}) > 0;
        // A run ended after the serial runs of its next size and before that
        // size's first row: the rows of that size were never written.
        if (!known && serial && run.size > lastSize) {
            // Keeps the smallest such size, 0 meaning none yet. With rows up to size 2000 and
            // serial runs of 4000, this becomes 4000. A parallel run of size 4000 is not excused
            // and throws below.
            if (results.sizeWithoutRows == 0 || run.size < results.sizeWithoutRows)
                results.sizeWithoutRows = run.size;
            continue;
        }
        if (!known) {
            throw InputError(runsFile.string(), run.line,
                             cellWords(results, run.size, run.nbThreads) + " is not in " +
                                 results.file.string());
        }
        RunSpread& spread = spreads[{run.size, run.nbThreads}];
        // A new cell starts from its first run's own values; left at 0, fastest and fewestGranted
        // would stay 0 through every min.
        if (spread.nbRuns == 0) {
            spread = RunSpread{run.seconds, run.seconds, 0, 0, run.grantedThreads, run.line};
        }
        spread.fastest = std::min(spread.fastest, run.seconds);
        spread.slowest = std::max(spread.slowest, run.seconds);
        spread.fewestGranted = std::min(spread.fewestGranted, run.grantedThreads);
        spread.nbRuns += 1;
        // A count of 0 is still a count: such a run adds to nbSwitchesCounted but not to
        // nbSwitched.
        if (run.involuntarySwitches > 0) spread.nbSwitched += 1;
        if (run.involuntarySwitches >= 0) spread.nbSwitchesCounted += 1;
        if (run.processorSeconds >= 0) {
            spread.nbProcessorTimed += 1;
            // The two shares overlap on purpose of their limits: for a run of 1 s, a processor
            // time of 1 s counts in both, 0.5 s only in the first and 3 s only in the second.
            if (run.processorSeconds <= oneProcessorShare * run.seconds) spread.nbOneProcessor += 1;
            if (run.processorSeconds >= busyShare * run.seconds) spread.nbBusy += 1;
        }
        seconds[{run.size, run.nbThreads}].push_back(run.seconds);
    }

    // Whether the file holds means or medians is read off the serial runs: exactly one for each
    // size that has any tells of means. This needs all the cells, so it is settled before the
    // first central time is computed. With no serial run at all, medians are assumed.
    bool anySerialRun = false;
    bool oneSerialRunPerSize = true;
    for (const auto& [cell, spread] : spreads) {
        if (cell.second != runsFileSerialThreads) continue;
        anySerialRun = true;
        oneSerialRunPerSize = oneSerialRunPerSize && spread.nbRuns == 1;
    }
    results.writtenWithMeans = anySerialRun && oneSerialRunPerSize;
    const char* statistic = results.writtenWithMeans ? "average" : "have the median";

    for (auto& [cell, spread] : spreads) {
        const std::vector<double>& cellSeconds = seconds[cell];
        // The central time comes first because the count of far runs is measured from it.
        spread.centralTime = results.writtenWithMeans ? meanOf(cellSeconds) : median(cellSeconds);
        spread.nbFarFromCentre = nbFarFrom(cellSeconds, spread.centralTime);
        const MedianInterval interval = medianIntervalOf(cellSeconds);
        spread.intervalLower = interval.lower;
        spread.intervalUpper = interval.upper;
        spread.coverage = interval.coverage;
        const auto [size, nbThreads] = cell;
        if (nbThreads == runsFileSerialThreads) {
            // A serial cell has no measurement looked up for it, so it is stored before the
            // comparison below.
            results.serialRuns[size] = spread;
            continue;
        }
        // at() finds its entry: a parallel cell got into spreads only after its key was seen in
        // measured.
        const Measurement& m = *measured.at(cell);
        if (!sameTime(spread.centralTime, m.executionTime)) {
            throw InputError(runsFile.string(), spread.firstLine,
                             "the " + std::to_string(spread.nbRuns) + " runs of " +
                                 cellWords(results, size, nbThreads) + " " + statistic + " " +
                                 secondsText(spread.centralTime) + ", but " +
                                 results.file.string() + ":" + std::to_string(m.line) + " says " +
                                 secondsText(m.executionTime) +
                                 " (are the files from different runs?)");
        }
        results.runs[cell] = spread;
    }

    // A row goes into its file before its runs go into theirs.
    if (spreads.empty() || results.measurements.empty()) return;
    // The last row is the one with the highest line number, whatever the order of the vector.
    const Measurement& lastRow = *std::max_element(
        results.measurements.begin(), results.measurements.end(),
        [](const Measurement& a, const Measurement& b) { return a.line < b.line; });
    // Only the last row is tested, since a run that ended between the two writes leaves just that
    // one without runs.
    if (results.runs.count({lastRow.size, lastRow.nbThreads}) == 0)
        results.lastRowWithoutRuns = lastRow;
}
