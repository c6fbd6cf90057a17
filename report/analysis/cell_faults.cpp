/*
 * Decides which measurements of a benchmark may be quoted and puts into words why the others may
 * not. faultsOf takes the processors, binding and precision from the machine and has
 * faultyMeasurements build a sorted list of faults. That list is then handed to
 * quotableMeasurements, bestQuotable, faultLines and readingOf, which do not judge the runs again,
 * so it must come from the same results. A fault on a size's serial runs counts against every team
 * of that size, because their speed-ups rest on those runs.
 */
#include "report/analysis/cell_faults.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "harness/measurement_bounds.h"
#include "harness/result_formats.h"
#include "harness/text_format.h"
#include "report/analysis/figure_intervals.h"
#include "report/analysis/speedup_analysis.h"

namespace {

std::string threadsWords(int nbThreads) { return plural(nbThreads, "thread", "threads"); }

// Gives null when the cell has no runs on record. The pointer leads into results.runs, so it holds
// only as long as that map keeps the entry.
const RunSpread* teamRuns(const BenchmarkResults& results, int size, int nbThreads) {
    const auto found = results.runs.find({size, nbThreads});
    return found == results.runs.end() ? nullptr : &found->second;
}

}  // namespace

// faultLines measures these names to cut them off the front of a fault's words, so a name changed
// here must still match the words made for that fault.
const char* faultName(Fault fault) {
    switch (fault) {
        case Fault::unsettled:
            return "unsettled";
        case Fault::disturbed:
            return "disturbed";
        case Fault::aboveIdeal:
            return "above the ideal";
        case Fault::stalled:
            return "stalled";
        case Fault::threadLimited:
            return "thread-limited";
    }
    return "";
}

// Gathers faults in three passes: the unsettled intervals, the disturbed serial runs, then the
// remaining checks on each measurement. The checks do not exclude one another, so a cell that is
// both disturbed and stalled gets two entries.
std::vector<FaultyMeasurement> faultyMeasurements(const BenchmarkResults& results, int nbProcessors,
                                                  bool unbound, double unsettledBound) {
    std::vector<FaultyMeasurement> faults;
    for (const WideMeasurement& wide : unsettledMeasurements(results, unsettledBound))
        faults.push_back({wide.size, wide.nbThreads, Fault::unsettled, ""});
    for (const auto& [size, spread] : results.serialRuns) {
        if (isDisturbed(spread))
            faults.push_back({size, runsFileSerialThreads, Fault::disturbed, "disturbed"});
    }
    for (const Measurement& m : results.measurements) {
        const RunSpread* team = teamRuns(results, m.size, m.nbThreads);
        // A team without runs on record cannot be called disturbed, but the checks below still
        // apply to its measurement.
        if (team != nullptr && isDisturbed(*team))
            faults.push_back({m.size, m.nbThreads, Fault::disturbed, "disturbed"});
        if (auto above = aboveIdealOf(results, m, nbProcessors, unbound))
            faults.push_back({m.size, m.nbThreads, Fault::aboveIdeal, *above});
        if (auto stalled = stallOf(results, m.size, m.nbThreads, nbProcessors, unbound))
            faults.push_back({m.size, m.nbThreads, Fault::stalled, *stalled});
        if (auto limited = threadLimitOf(results, m.size, m.nbThreads))
            faults.push_back({m.size, m.nbThreads, Fault::threadLimited, *limited});
    }
    // The sort compares size and team only. Being stable, it leaves several faults of one cell in
    // the order they were found: unsettled, disturbed, above the ideal, stalled, thread-limited.
    std::stable_sort(
        faults.begin(), faults.end(), [](const FaultyMeasurement& a, const FaultyMeasurement& b) {
            return std::make_pair(a.size, a.nbThreads) < std::make_pair(b.size, b.nbThreads);
        });
    return faults;
}

std::vector<FaultyMeasurement> faultsOf(const BenchmarkResults& results, const Machine& machine) {
    // Without a binding on record the team is treated as unbound.
    return faultyMeasurements(results, machine.nbProcessors, !machine.bound(),
                              unsettledBoundOf(machine.conditions));
}

std::vector<Measurement> quotableMeasurements(const BenchmarkResults& results,
                                              const std::vector<FaultyMeasurement>& faults) {
    // Keys are size and team, with runsFileSerialThreads standing for the serial runs. A fault on
    // the serial runs of size 1000 therefore drops 1000 with 2 threads and 1000 with 4, even if
    // neither has a fault of its own.
    std::set<std::pair<int, int>> faulty;
    for (const FaultyMeasurement& fault : faults) faulty.insert({fault.size, fault.nbThreads});
    std::vector<Measurement> quotable;
    for (const Measurement& m : results.measurements) {
        if (faulty.count({m.size, m.nbThreads}) > 0 ||
            faulty.count({m.size, runsFileSerialThreads}) > 0)
            continue;
        quotable.push_back(m);
    }
    return quotable;
}

std::optional<SizeSummary> bestQuotable(const BenchmarkResults& results, const Machine& machine,
                                        const std::vector<FaultyMeasurement>& faults) {
    // Works on a copy in which only the measurements are replaced, so summariseSizes still finds
    // the runs and the other fields of the full results.
    BenchmarkResults judged = results;
    judged.measurements = quotableMeasurements(results, faults);
    // Must come before the search below: max_element over an empty list returns its end, which may
    // not be dereferenced.
    if (judged.measurements.empty()) return std::nullopt;
    const std::vector<SizeSummary> sizes =
        summariseSizes(judged, machine.nbProcessors, !machine.bound());
    return *std::max_element(sizes.begin(), sizes.end(),
                             [](const SizeSummary& a, const SizeSummary& b) {
                                 return a.bestSpeedUp < b.bestSpeedUp ||
                                        (a.bestSpeedUp == b.bestSpeedUp && a.size < b.size);
                             });
}

std::vector<std::string> faultLines(const BenchmarkResults& results,
                                    const std::vector<FaultyMeasurement>& faults) {
    constexpr std::size_t nbCellsNamed = 4;
    std::vector<std::string> lines;
    // Unsettled and disturbed measurements get no line here; they show up only in the counts that
    // readingOf gives. The kinds come out in this fixed order, whatever the order of the faults.
    for (const Fault kind : {Fault::stalled, Fault::threadLimited, Fault::aboveIdeal}) {
        std::vector<const FaultyMeasurement*> found;
        for (const FaultyMeasurement& fault : faults)
            if (fault.fault == kind) found.push_back(&fault);
        if (found.empty()) continue;
        const std::size_t nbAll = results.measurements.size();
        std::string line = std::string(faultName(kind)) + ": " +
                           (nbAll == 1 ? std::string("the one measurement")
                                       : std::to_string(found.size()) + " of the " +
                                             std::to_string(nbAll) + " measurements");
        std::string cells;
        for (std::size_t i = 0; i < found.size() && i < nbCellsNamed; ++i) {
            cells += (cells.empty() ? "" : ", ") + std::string("size ") +
                     std::to_string(found[i]->size) + " with " + threadsWords(found[i]->nbThreads);
        }
        // With six stalled cells, four are named and the dots stand for the other two, while the
        // count in front still says 6.
        if (found.size() > nbCellsNamed) cells += ", ...";
        const std::string& first = found.front()->words;
        // The line already opens with the fault's name, so the name and the two characters after
        // it are cut from the words: 7 + 2 = 9 characters for "stalled". Words no longer than that
        // are given whole.
        const std::size_t prefix = std::strlen(faultName(kind)) + 2;
        line += " (" + cells + "), not quoted in the reading; at size " +
                std::to_string(found.front()->size) + ": " +
                (first.size() > prefix ? first.substr(prefix) : first);
        lines.push_back(line);
    }
    return lines;
}

namespace {

// "2 stalled, 1 disturbed": each measurement counted once, under its first
// fault in the order of Fault.
std::string setAsideWords(const std::vector<FaultyMeasurement>& faults,
                          const std::vector<Measurement>& setAside) {
    std::map<std::pair<int, int>, Fault> firstFault;
    std::map<int, Fault> serialFault;
    for (const FaultyMeasurement& fault : faults) {
        // emplace leaves an entry that is already there untouched and returns it either way, so
        // the next line can lower it to the earlier fault in the enum. A cell both stalled and
        // above the ideal ends as above the ideal.
        auto& into = firstFault.emplace(std::make_pair(fault.size, fault.nbThreads), fault.fault)
                         .first->second;
        if (fault.fault < into) into = fault.fault;
    }
    std::map<Fault, int> counts;
    for (const Measurement& m : setAside) {
        const auto own = firstFault.find({m.size, m.nbThreads});
        const auto serial = firstFault.find({m.size, runsFileSerialThreads});
        // This starting value stands only if neither key is found, which cannot happen for
        // measurements set aside because of these same faults.
        Fault fault = Fault::unsettled;
        if (own != firstFault.end() && serial != firstFault.end()) {
            // A stalled team whose serial runs are disturbed counts as disturbed, the earlier of
            // the two in Fault.
            fault = std::min(own->second, serial->second);
        } else if (own != firstFault.end()) {
            fault = own->second;
        } else if (serial != firstFault.end()) {
            fault = serial->second;
        }
        counts[fault] += 1;
    }
    std::string words;
    // The map is ordered by Fault, so the words follow the enum's order and not the order of the
    // measurements.
    for (const auto& [fault, count] : counts)
        words += (words.empty() ? "" : ", ") + std::to_string(count) + " " + faultName(fault);
    return words;
}

}  // namespace

std::string readingOf(const BenchmarkResults& results, int nbProcessors,
                      const std::vector<FaultyMeasurement>& faults) {
    const std::vector<Measurement> quotable = quotableMeasurements(results, faults);
    std::vector<Measurement> setAside;
    std::set<std::pair<int, int>> kept;
    for (const Measurement& m : quotable) kept.insert({m.size, m.nbThreads});
    for (const Measurement& m : results.measurements)
        if (kept.count({m.size, m.nbThreads}) == 0) setAside.push_back(m);
    if (quotable.empty()) {
        return "No figure can be quoted: every measurement is set aside (" +
               setAsideWords(faults, setAside) + "): run again.";
    }
    // Filled field by field: a field not copied here, such as the runs of the teams, keeps its
    // default in what readingOfFigures sees. One that it comes to need has to be added.
    BenchmarkResults judged;
    judged.name = results.name;
    judged.command = results.command;
    judged.ownKernel = results.ownKernel;
    judged.declaresStaticBlocks = results.declaresStaticBlocks;
    judged.measurements = quotable;
    judged.serialRuns = results.serialRuns;
    std::string reading = readingOfFigures(judged, nbProcessors);
    if (!setAside.empty()) {
        reading += " Set aside: " +
                   plural(static_cast<int>(setAside.size()), "measurement", "measurements") + " (" +
                   setAsideWords(faults, setAside) + ").";
    }
    return reading;
}
