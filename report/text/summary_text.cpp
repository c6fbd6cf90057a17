#include "report/text/summary_text.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "harness/measurement_bounds.h"
#include "harness/printable_text.h"
#include "harness/result_formats.h"
#include "harness/text_format.h"
#include "report/analysis/limit_model.h"
#include "report/analysis/speedup_analysis.h"

namespace {

// Which limits the file holds: a probe cut short leaves the later ones out.
std::string measuredLimitsLine(const MeasuredLimits& limits) {
    const std::pair<const char*, bool> kinds[] = {
        {"fork/join of a loop", !limits.forkJoinLoop.empty()},
        {"fork/join with a reduction", !limits.forkJoinReduction.empty()},
        {"bandwidth", !limits.bandwidth.empty()}};
    std::string measured;
    std::string missing;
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
    int nbRuns = -1;
    bool sameCount = true;
    for (const auto& [cell, spread] : results.runs) {
        if (nbRuns >= 0 && spread.nbRuns != nbRuns) sameCount = false;
        nbRuns = spread.nbRuns;
    }
    const std::size_t nbMeasurements = results.measurements.size();
    if (results.runs.empty())
        return "spread: not shown (no runs of it in " + escapedControls(runsFile->string()) + ")";
    const std::string figures = results.writtenWithMeans
                                    ? "; rows are their means, over one serial run per size"
                                    : "; rows are their medians";
    if (sameCount && results.runs.size() == nbMeasurements) {
        return "spread: " + std::to_string(nbRuns) + " runs per measurement from " +
               escapedControls(runsFile->string()) + figures;
    }
    return "spread: from " + escapedControls(runsFile->string()) + ", for " +
           std::to_string(results.runs.size()) + " of the " + std::to_string(nbMeasurements) +
           " measurements" + figures;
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
    writeLimits(out, results, summaries, context);
    writeSmallerTeams(out, results);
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
        out << measuredLimitsLine(*limits) << "\n";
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
