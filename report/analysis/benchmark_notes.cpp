/*
 * Collects the remarks that belong under one benchmark's figures. benchmarkNotes writes into a
 * single stream what kind of benchmark it is, then the teams that came out too small, then the
 * interrupted runs, and finally splits that text into one string per line. A helper with nothing
 * to report writes nothing, so a benchmark with neither a command nor a kernel of its own, full
 * teams and no interrupted run gives an empty list.
 */
#include "report/analysis/benchmark_notes.h"

#include <cmath>
#include <ostream>
#include <sstream>

#include "harness/measurement_bounds.h"
#include "harness/printable_text.h"
#include "harness/result_formats.h"
#include "harness/text_format.h"

namespace {

// "2 of the 9 measurements", or "the one measurement" of a file that holds one.
std::string someOf(int nbSome, const BenchmarkResults& results) {
    const std::size_t nbAll = results.measurements.size();
    if (nbAll == 1) return "the one measurement";
    return std::to_string(nbSome) + " of the " + std::to_string(nbAll) + " measurements";
}

void writeSmallerTeams(std::ostream& out, const BenchmarkResults& results) {
    int nbShort = 0;
    std::string first;
    for (const auto& [cell, spread] : results.runs) {
        // A cell counts once however many of its runs fell short, because only its smallest team
        // is compared with the request. The first such cell in the order of results.runs is kept
        // as the example.
        if (spread.fewestGranted >= cell.second) continue;
        if (nbShort++ == 0) {
            first = "size " + std::to_string(cell.first) + ": " + std::to_string(cell.second) +
                    " threads requested, " + std::to_string(spread.fewestGranted) + " formed";
        }
    }
    if (nbShort > 0) {
        out << "note: the OpenMP run time formed a smaller team than requested in "
            << someOf(nbShort, results) << " (first at " << first << ")\n";
    }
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
    // Also the way out when there are no runs at all, since both totals then stay zero.
    if (nbSwitched == 0) return;
    out << "note: " << nbSwitched << " of the " << plural(nbRuns, "run", "runs")
        << " were interrupted for another thread or process (involuntary context switches in "
        << runsFileFormat.fileName
        << "); such runs are slower, and their measurements take more runs to settle\n";
}

}  // namespace

std::vector<std::string> benchmarkNotes(const BenchmarkResults& results) {
    std::ostringstream out;
    // The command is tested first, so a benchmark with both a command and ownKernel set gets the
    // command's note alone.
    if (!results.command.empty()) {
        // The text is split at newlines further down, so a raw line break inside the command would
        // cut this note in two; hence escapedControls.
        out << "note: " << results.name << " is the command \"" << escapedControls(results.command)
            << "\" measured as whole processes: every run holds the process's start and end, "
               "which count as serial work, and its limit is named from its runs and the "
               "processors alone; fork/join, bandwidth and caches are measured for vector and "
               "pi only and not named for it\n";
    } else if (results.ownKernel) {
        out << "note: " << results.name
            << " is a kernel of its own: its limit is named from its runs and the processors "
               "alone (disturbed runs, teams above the ideal, processors); omp-speedup-limits "
               "measures the regions and the memory traffic of vector and pi only, so fork/join, "
               "bandwidth and caches are not named for it\n";
    }
    writeSmallerTeams(out, results);
    writeInterruptedRuns(out, results);
    std::vector<std::string> notes;
    std::istringstream lines(out.str());
    // Each note must be written as one line that ends in a newline, or it would merge with the
    // next or fall apart here.
    for (std::string line; std::getline(lines, line);) notes.push_back(line);
    return notes;
}
