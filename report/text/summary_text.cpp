#include "report/text/summary_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "harness/measurement_bounds.h"
#include "harness/printable_text.h"
#include "harness/result_formats.h"
#include "harness/text_format.h"
#include "report/analysis/figure_intervals.h"
#include "report/analysis/limit_model.h"
#include "report/analysis/speedup_analysis.h"

namespace {

std::string fixed(double value, int decimals) {
    if (std::isnan(value)) return "-";
    // A value that rounds to zero prints without a minus sign.
    const double scale = std::pow(10.0, decimals);
    if (std::round(value * scale) == 0) value = 0;
    return printed("%.*f", decimals, value);
}

std::string teamColumn(int nbThreads, int nbProcessors) {
    return std::to_string(nbThreads) + (isOversubscribed(nbThreads, nbProcessors) ? "*" : " ");
}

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
    if (!runsFile) return std::string("spread: not shown (no ") + runsFileFormat.fileName + ")";
    int fewestRuns = -1;
    int mostRuns = -1;
    for (const auto& [cell, spread] : results.runs) {
        fewestRuns = fewestRuns < 0 ? spread.nbRuns : std::min(fewestRuns, spread.nbRuns);
        mostRuns = std::max(mostRuns, spread.nbRuns);
    }
    const std::size_t nbMeasurements = results.measurements.size();
    if (results.runs.empty())
        return "spread: not shown (no runs of it in " + escapedControls(runsFile->string()) + ")";
    const std::string figures = results.writtenWithMeans
                                    ? "; rows are their means, over one serial run per size"
                                    : "; rows are their medians";
    if (results.runs.size() == nbMeasurements) {
        // A measurement that took more runs to settle has more than the first.
        const std::string counts = fewestRuns == mostRuns ? std::to_string(fewestRuns)
                                                          : std::to_string(fewestRuns) + " to " +
                                                                std::to_string(mostRuns);
        return "spread: " + counts + " runs per measurement from " +
               escapedControls(runsFile->string()) + figures;
    }
    return "spread: from " + escapedControls(runsFile->string()) + ", for " +
           std::to_string(results.runs.size()) + " of the " + std::to_string(nbMeasurements) +
           " measurements" + figures;
}

// Each size's best speed-up and serial time with the interval their runs give.
void writeIntervals(std::ostream& out, const BenchmarkResults& results,
                    const std::vector<SizeSummary>& sizes) {
    bool any = false;
    for (const SizeSummary& s : sizes) {
        const CellIntervals intervals = cellIntervals(results, s.size, s.bestThreads);
        if (!intervals.speedUp || !intervals.serialTime) continue;
        if (!any) {
            out << "intervals of the median (distribution-free, from the order of the runs; "
                   "coverage of the speed-up's at least):\n";
            any = true;
        }
        const MedianInterval& speedUp = *intervals.speedUp;
        const MedianInterval& serial = *intervals.serialTime;
        out << printed("%10d  best S %s in %s..%s (%s%%), serial ms %s in %s..%s (%s%%)\n", s.size,
                       fixed(speedUp.median, 2).c_str(), fixed(speedUp.lower, 2).c_str(),
                       fixed(speedUp.upper, 2).c_str(), fixed(100 * speedUp.coverage, 1).c_str(),
                       fixed(serial.median * 1e3, 3).c_str(), fixed(serial.lower * 1e3, 3).c_str(),
                       fixed(serial.upper * 1e3, 3).c_str(),
                       fixed(100 * serial.coverage, 1).c_str());
    }
}

// Figures whose interval is wide may move on another run: the summary names
// how many, and the first.
void writeUnsettled(std::ostream& out, const BenchmarkResults& results) {
    const std::vector<WideMeasurement> wide = unsettledMeasurements(results);
    if (wide.empty()) return;
    const WideMeasurement& first = wide.front();
    const std::string side = first.nbThreads == runsFileSerialThreads
                                 ? "the serial runs"
                                 : std::to_string(first.nbThreads) + " threads";
    out << "unsettled: " << wide.size() << " of the "
        << results.runs.size() + results.serialRuns.size()
        << " measurements have an interval wider than +-" << fixed(unsettledBeyond * 100, 0)
        << "% of their median (first at size " << first.size << ", " << side << ": +-"
        << fixed(first.relativeHalfWidth * 100, 1) << "% over " << first.nbRuns
        << " runs); their figures may move on another run: omp-speedup-sweep --precision "
           "measures until they settle\n";
}

// Runs the system interrupted for another thread or process: the direct
// evidence of a disturbed run, where the system counts it.
void writeInterruptedRuns(std::ostream& out, const BenchmarkResults& results) {
    int nbRuns = 0;
    int nbSwitched = 0;
    for (const auto& [cell, spread] : results.runs) {
        nbRuns += spread.nbRuns;
        nbSwitched += spread.nbSwitched;
    }
    for (const auto& [size, spread] : results.serialRuns) {
        nbRuns += spread.nbRuns;
        nbSwitched += spread.nbSwitched;
    }
    if (nbSwitched == 0) return;
    out << "note: " << nbSwitched << " of the " << nbRuns
        << " runs were interrupted for another thread or process (involuntary context "
           "switches in out_runs.csv); such runs are slower, and their measurements take more runs to settle\n";
}

void writeSmallerTeams(std::ostream& out, const BenchmarkResults& results) {
    int nbShort = 0;
    std::string first;
    for (const auto& [cell, spread] : results.runs) {
        if (spread.fewestGranted >= cell.second) continue;
        if (nbShort++ == 0) {
            first = "size " + std::to_string(cell.first) + ": " + std::to_string(cell.second) +
                    " threads requested, " + std::to_string(spread.fewestGranted) + " formed";
        }
    }
    if (nbShort > 0) {
        out << "note: the OpenMP run time formed a smaller team than requested in " << nbShort
            << " of the " << results.measurements.size() << " measurements (first at " << first
            << ")\n";
    }
}

// Faster than one unit per thread is possible (a team's caches hold what one
// core's cannot, a disturbed serial run) but asks for an explanation: the
// summary points at it rather than refusing it.
void writeBeyondTheTeamSize(std::ostream& out, const BenchmarkResults& results) {
    int nbBeyond = 0;
    const Measurement* first = nullptr;
    for (const auto& m : results.measurements) {
        if (m.speedUp <= m.nbThreads) continue;
        if (nbBeyond++ == 0) first = &m;
    }
    if (first != nullptr) {
        out << "note: the speed-up exceeds the team size in " << nbBeyond << " of the "
            << results.measurements.size() << " measurements (first at size " << first->size << ": "
            << fixed(first->speedUp, 2) << " with " << first->nbThreads
            << " threads); caches a team shares out, or a disturbed serial run, can explain it\n";
    }
}

// Bound threads of an oversubscribed team cannot beat p / ceil(p / P): a
// figure clearly above it asks for an explanation. Unbound, the system may
// even the blocks out over time, and such a figure is no fault.
void writeBeyondTheIdeal(std::ostream& out, const BenchmarkResults& results,
                         const Machine& machine) {
    if (machine.unbound()) return;
    int nbBeyond = 0;
    const Measurement* first = nullptr;
    for (const auto& m : results.measurements) {
        const double ideal = idealSpeedUp(m.nbThreads, machine.nbProcessors);
        if (ideal >= m.nbThreads || m.speedUp <= beyondTheIdeal * ideal) continue;
        if (nbBeyond++ == 0) first = &m;
    }
    if (first != nullptr) {
        out << "note: oversubscribed teams beat the ideal by more than "
            << fixed((beyondTheIdeal - 1) * 100, 0) << "% in " << nbBeyond << " of the "
            << results.measurements.size() << " measurements (first at size " << first->size << ": "
            << fixed(first->speedUp, 2) << " with " << first->nbThreads << " threads, ideal "
            << fixed(idealSpeedUp(first->nbThreads, machine.nbProcessors), 2)
            << "); bound threads cannot, so look at the runs of those cells\n";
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
    const int nbProcessors = machine.nbProcessors;
    const std::vector<int> sizes = results.sizes();
    const std::vector<int> teams = results.teamSizes();
    out << "\n"
        << results.title << ": " << escapedControls(results.file.string()) << ", "
        << results.measurements.size() << " measurements, sizes " << sizes.front() << " to "
        << sizes.back() << ", teams of " << teams.front() << " to " << teams.back() << " threads\n";
    out << spreadLine(results, runsFile) << "\n";
    out << row("size", "serial ms", "best S", "threads", "efficiency", "vs ideal", "e at p=2",
               "e at best");
    const std::vector<SizeSummary> summaries = summariseSizes(results, nbProcessors);
    for (const SizeSummary& s : summaries) {
        out << row(std::to_string(s.size), fixed(s.serialTime * 1e3, 3), fixed(s.bestSpeedUp, 2),
                   teamColumn(s.bestThreads, nbProcessors), fixed(s.bestEfficiency, 2),
                   fixed(s.bestAgainstIdeal, 2), fixed(s.serialFractionAtTwo, 2),
                   fixed(s.serialFractionAtBest, 2));
    }
    writeIntervals(out, results, summaries);
    writeUnsettled(out, results);
    writeLimits(out, results, summaries, context);
    writeSmallerTeams(out, results);
    writeInterruptedRuns(out, results);
    writeBeyondTheTeamSize(out, results);
    writeBeyondTheIdeal(out, results, machine);
    out << "reading: " << readingOf(results, nbProcessors) << "\n";
}

}  // namespace

void writeSummary(std::ostream& out, const std::vector<BenchmarkResults>& benchmarks,
                  const Machine& machine, const std::optional<std::filesystem::path>& runsFile,
                  const std::vector<std::string>& runNotes, const MeasuredLimits* limits) {
    const int nbProcessors = machine.nbProcessors;
    const std::string source =
        machine.environmentFile
            ? "recorded in " + escapedControls(machine.environmentFile->string())
            : "counted on this machine: " + machine.countedBecause;
    out << "processors: " << nbProcessors << " (" << source << "); teams of more than "
        << nbProcessors << " threads are oversubscribed (marked *)\n";
    for (const std::string& detail : machine.details) out << detail << "\n";
    for (const std::string& note : runNotes) out << escapedControls(note) << "\n";
    out << "ideal: p / ceil(p / " << nbProcessors << ") for p threads on the " << nbProcessors
        << " processors, each thread an equal block of the loop; vs ideal: S / ideal\n";
    if (machine.unbound()) {
        out << "binding: false (recorded): the ideal assumes threads bound to processors; "
               "unbound, the system may move them to even out their blocks, so a figure above "
               "it, up to min(p, "
            << nbProcessors << "), is not a fault\n";
    }
    LimitContext context;
    context.nbProcessors = nbProcessors;
    context.unbound = machine.unbound();
    context.measured = limits;
    context.caches = machine.sizedCaches();
    if (context.caches.empty() && limits != nullptr) context.caches = limits->caches;
    if (limits != nullptr) {
        out << "limits: fork/join and bandwidth measured in "
            << escapedControls(limits->file.string()) << "\n";
    } else {
        out << "limits: fork/join and bandwidth not measured (no " << limitsFileFormat.fileName
            << ": omp-speedup-limits writes it); processors, caches and spread only\n";
    }
    if (context.caches.empty())
        out << "caches: no sizes recorded, so no speed-up is put down to them\n";
    out << "S: speed-up, serial time / parallel time; efficiency: S / p; e: serial fraction "
           "(Karp-Flatt), (1/S - 1/p) / (1 - 1/p)\n";
    for (const auto& results : benchmarks) writeBenchmark(out, results, machine, runsFile, context);
}
