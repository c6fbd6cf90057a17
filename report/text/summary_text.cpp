/*
 * Writes the report of the thread studies on one machine. The opening lines explain the
 * processors, the ideal, the limits and the symbols, so that the tables can use short headings.
 * Each benchmark then gets a table with the best team of each size, the intervals, the unsettled
 * figures, the limits, the notes, the faults and a closing reading. The size summaries and the
 * faults are worked out once per benchmark and shared by the parts that need them, and one limit
 * context serves all benchmarks.
 */
#include "report/text/summary_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "harness/measurement_bounds.h"
#include "harness/printable_text.h"
#include "harness/result_formats.h"
#include "harness/text_format.h"
#include "report/analysis/benchmark_notes.h"
#include "report/analysis/figure_intervals.h"
#include "report/analysis/limit_model.h"
#include "report/analysis/cell_faults.h"
#include "report/analysis/speedup_analysis.h"
#include "report/text/spread_line.h"

namespace {

// Which limits the file holds: a probe cut short leaves the later ones out.
std::string measuredLimitsLine(const MeasuredLimits& limits) {
    const std::pair<const char*, bool> kinds[] = {
        {"fork/join of a loop", !limits.forkJoinLoop.empty()},
        {"fork/join with a reduction", !limits.forkJoinReduction.empty()},
        {"bandwidth", !limits.bandwidth.empty()}};
    std::string measured;
    std::string missing;
    // Each kind goes into one of the two lists, so an empty missing list means all three were
    // measured, and an empty measured list means none was. With only the loop's fork/join present,
    // the line names it as measured and the other two as not measured.
    for (const auto& [kind, there] : kinds) {
        std::string& list = there ? measured : missing;
        list += (list.empty() ? "" : ", ") + std::string(kind);
    }
    const std::string file = escapedControls(limits.file.string());
    if (missing.empty()) return "limits: fork/join and bandwidth measured in " + file;
    if (measured.empty()) {
        return "limits: fork/join and bandwidth not measured (" + file +
               " holds none: the probe was cut short); processors, caches and spread only";
    }
    return "limits: measured in " + file + ": " + measured +
           "; not measured (the probe was cut short): " + missing;
}

// The blank in place of the star keeps the digits aligned: on 8 processors, "16*" stands above "8
// " with the units in one column.
std::string teamColumn(int nbThreads, int nbProcessors) {
    return std::to_string(nbThreads) + (isOversubscribed(nbThreads, nbProcessors) ? "*" : " ");
}

// Used for the heading as well as the data, so a changed width moves both. The size takes ten
// characters, as it does in the interval and limit lines below the table.
std::string row(const std::string& size, const std::string& serial, const std::string& best,
                const std::string& threads, const std::string& efficiency,
                const std::string& againstIdeal, const std::string& atTwo,
                const std::string& atBest) {
    return printed("%10s %10s %8s %8s %11s %9s %10s %10s\n", size.c_str(), serial.c_str(),
                   best.c_str(), threads.c_str(), efficiency.c_str(), againstIdeal.c_str(),
                   atTwo.c_str(), atBest.c_str());
}

std::string spreadLine(const BenchmarkResults& results,
                       const std::optional<std::filesystem::path>& runsFile) {
    // Counts the parallel runs alone; the serial runs are kept in a map of their own and would
    // upset the comparison with the number of measurements.
    std::vector<int> nbRunsOfEach;
    for (const auto& [cell, spread] : results.runs) nbRunsOfEach.push_back(spread.nbRuns);
    return spreadLineOf(nbRunsOfEach, results.measurements.size(), runsFile,
                        results.writtenWithMeans, runsFileFormat.fileName);
}

// Each size's best speed-up and serial time with the interval their runs give.
void writeIntervals(std::ostream& out, const BenchmarkResults& results,
                    const std::vector<SizeSummary>& sizes) {
    bool any = false;
    for (const SizeSummary& s : sizes) {
        const CellIntervals intervals = cellIntervals(results, s.size, s.bestThreads);
        // The line quotes both intervals, so a size that lacks either is skipped. The heading
        // waits for the first size that has both, and without one nothing is printed.
        if (!intervals.speedUp || !intervals.serialTime) continue;
        if (!any) {
            out << "intervals of the median (distribution-free, from the order of the runs; "
                   "coverage of the speed-up's at least):\n";
            any = true;
        }
        const MedianInterval& speedUp = *intervals.speedUp;
        const MedianInterval& serial = *intervals.serialTime;
        // Times are held in seconds and coverages as fractions: 0.0125 prints as 12.500 ms and
        // 0.969 as 96.9%.
        out << printed("%10d  best S %s in %s..%s (%s%%), serial ms %s in %s..%s (%s%%)\n", s.size,
                       fixed(speedUp.median, 2).c_str(), fixed(speedUp.lower, 2).c_str(),
                       fixed(speedUp.upper, 2).c_str(), fixed(100 * speedUp.coverage, 1).c_str(),
                       fixed(serial.median * 1e3, 3).c_str(), fixed(serial.lower * 1e3, 3).c_str(),
                       fixed(serial.upper * 1e3, 3).c_str(),
                       fixed(100 * serial.coverage, 1).c_str());
    }
}

// Figures whose interval is wide may move on another run: the summary names
// how many, and the first, and what would help. A study that measured under
// --precision (its conditions in study) stopped them at its --max-runs: the
// cap held them back, not a missing option.
void writeUnsettled(std::ostream& out, const BenchmarkResults& results, double bound,
                    const std::optional<StudyConditions>& study) {
    const std::vector<WideMeasurement> wide = unsettledMeasurements(results, bound);
    if (wide.empty()) return;
    const WideMeasurement& first = wide.front();
    // The serial runs are told apart by a reserved thread count, which must not be printed as if
    // it were a team.
    const std::string side = first.nbThreads == runsFileSerialThreads
                                 ? "the serial runs"
                                 : std::to_string(first.nbThreads) + " threads";
    // Serial and parallel measurements are both candidates, so the total adds the two maps. The
    // bound is a fraction: 0.05 is shown as 5%.
    out << "unsettled: " << wide.size() << " of the "
        << results.runs.size() + results.serialRuns.size()
        << " measurements have an interval wider than +-" << printed("%g", bound * 100)
        << "% of their median (first at size " << first.size << ", " << side << ": +-"
        << fixed(first.relativeHalfWidth * 100, 1) << "% over " << first.nbRuns
        << " runs); their figures may move on another run: ";
    // A precision above zero means the study already measured until settled, so advising that
    // option would be no help. A cap of zero is not quoted as a number.
    if (study && study->precision > 0) {
        if (study->maxRuns > 0) out << "they stopped at --max-runs " << study->maxRuns << "; ";
        out << "a larger --max-runs, or a quieter machine, lets them settle\n";
    } else {
        out << "omp-speedup-sweep --precision measures until they settle\n";
    }
}

void writeLimits(std::ostream& out, const BenchmarkResults& results,
                 const std::vector<SizeSummary>& sizes, const LimitContext& context) {
    out << "limit of the best team:\n";
    for (const SizeSummary& s : sizes) {
        out << printed("%10d  ", s.size) << explainBestTeam(results, s, context).words << "\n";
    }
}

void writeBenchmark(std::ostream& out, const BenchmarkResults& results, const Machine& machine,
                    const std::optional<std::filesystem::path>& runsFile,
                    const LimitContext& context) {
    // The headline takes the first and last of the sizes and teams unchecked, so a benchmark needs
    // at least one of each.
    const int nbProcessors = machine.nbProcessors;
    const std::vector<int> sizes = results.sizes();
    const std::vector<int> teams = results.teamSizes();
    out << "\n"
        << results.title << ": " << escapedControls(results.file.string()) << ", "
        << plural(static_cast<int>(results.measurements.size()), "measurement", "measurements")
        << ", " << sizeSpan(sizes.front(), sizes.back()) << ", teams of "
        << span(teams.front(), teams.back(), "thread", "threads") << "\n";
    out << spreadLine(results, runsFile) << "\n";
    out << row("size", "serial ms", "best S", "threads", "efficiency", "vs ideal", "e at p=2",
               "e at best");
    // The table, the intervals and the limits all work from these summaries, so they speak of the
    // same best team at each size. The last argument tells whether the threads were unbound, which
    // changes the ideal they are held to.
    const std::vector<SizeSummary> summaries =
        summariseSizes(results, nbProcessors, !machine.bound());
    for (const SizeSummary& s : summaries) {
        out << row(std::to_string(s.size), fixed(s.serialTime * 1e3, 3), fixed(s.bestSpeedUp, 2),
                   teamColumn(s.bestThreads, nbProcessors), fixed(s.bestEfficiency, 2),
                   fixed(s.bestAgainstIdeal, 2), fixed(s.serialFractionAtTwo, 2),
                   fixed(s.serialFractionAtBest, 2));
    }
    writeIntervals(out, results, summaries);
    // Without recorded conditions there is no study to consult, and the advice falls back to the
    // sweep's --precision.
    writeUnsettled(out, results, unsettledBoundOf(machine.conditions),
                   machine.conditions ? machine.conditions->study : std::nullopt);
    writeLimits(out, results, summaries, context);
    for (const std::string& note : benchmarkNotes(results)) out << note << "\n";
    // The fault lines and the reading are given the same list, so the reading can't overlook a
    // fault that was just printed.
    const std::vector<FaultyMeasurement> faults = faultsOf(results, machine);
    for (const std::string& line : faultLines(results, faults)) out << line << "\n";
    out << "reading: " << readingOf(results, nbProcessors, faults) << "\n";
}

}  // namespace

void writeSummary(std::ostream& out, const std::vector<BenchmarkResults>& benchmarks,
                  const Machine& machine, const std::optional<std::filesystem::path>& runsFile,
                  const std::vector<std::string>& runNotes, const MeasuredLimits* limits) {
    const int nbProcessors = machine.nbProcessors;
    // Says whether the processor count comes from the environment recorded with the results or
    // from the machine that runs the report, because the ideals and the stars depend on it.
    const std::string source =
        machine.environmentFile
            ? "recorded in " + escapedControls(machine.environmentFile->string())
            : "counted on this machine: " + machine.countedBecause;
    out << "processors: " << nbProcessors << " (" << source << "); teams of more than "
        << plural(nbProcessors, "thread", "threads") << " are oversubscribed (marked *)\n";
    for (const std::string& detail : machine.details) out << detail << "\n";
    for (const std::string& note : runNotes) out << escapedControls(note) << "\n";
    // For 10 threads on 8 processors, ceil(10 / 8) is 2: some processor has two equal blocks to
    // do, so the ideal is 10 / 2 = 5, while a free split could reach min(10, 8) = 8. At 8 or 16
    // threads both give 8.
    out << "ideal: p / ceil(p / " << nbProcessors << ") for p threads on the "
        << plural(nbProcessors, "processor", "processors")
        << " where each thread has an equal static block of the loop and threads are bound "
           "(vector, pi, a kernel that declares it); otherwise min(p, "
        << nbProcessors << "), the most any split can give; vs ideal: S / ideal\n";
    if (machine.unbound()) {
        out << "binding: false (recorded): unbound, the system may move threads to even out "
               "their blocks, so every figure is held to min(p, "
            << nbProcessors << ")\n";
    }
    // The limits may be null when no file was read; the pointer is passed on as it is here and
    // followed only after the test below.
    const LimitContext context = limitContextFor(machine, limits);
    if (limits != nullptr) {
        out << measuredLimitsLine(*limits) << "\n";
    } else {
        out << "limits: fork/join and bandwidth not measured (no " << limitsFileFormat.fileName
            << ": omp-speedup-limits writes it); processors, caches and spread only\n";
    }
    if (context.caches.empty())
        out << "caches: no sizes recorded, so no speed-up is put down to them\n";
    // Example for e: a speed-up of 1.6 with 2 threads gives (0.625 - 0.5) / (1 - 0.5) = 0.25, a
    // quarter of the work being serial. The formula divides by zero at p = 1.
    out << "S: speed-up, serial time / parallel time; efficiency: S / p; e: serial fraction "
           "(Karp-Flatt), (1/S - 1/p) / (1 - 1/p)\n";
    for (const auto& results : benchmarks) writeBenchmark(out, results, machine, runsFile, context);
}
