#pragma once

#include <optional>
#include <string>
#include <vector>

#include "report/analysis/speedup_analysis.h"
#include "report/input/recorded_conditions.h"
#include "report/input/result_tables.h"

// Why a measurement's figure is not one to quote. The reading and every
// headline take only measurements with none of these, and none on the serial
// runs of their size.
//   unsettled      its median's interval is wider than the study's precision
//   disturbed      its runs are far from their median (isDisturbed)
//   aboveIdeal     a team's speed-up above the ideal it is held to
//                  (testedIdeal) by more than beyondTheIdeal
//   stalled        a team's runs waited for a processor (stallOf)
//   threadLimited  a command's team kept no more than one processor busy
//                  (threadLimitOf)
enum class Fault { unsettled, disturbed, aboveIdeal, stalled, threadLimited };

const char* faultName(Fault fault);

struct FaultyMeasurement {
    int size;
    int nbThreads;  // runsFileSerialThreads: the serial runs of the size
    Fault fault;
    std::string words;  // why, as the fault's own line gives it; empty for unsettled
};

// Every fault of every measurement, by size then team (the serial runs
// first), a measurement with several faults once for each.
std::vector<FaultyMeasurement> faultyMeasurements(const BenchmarkResults& results, int nbProcessors,
                                                  bool unbound, double unsettledBound);

// The same on the machine the results were measured on: its processors, its
// binding, the precision its study settled to. Only a binding on record holds
// a team to p / ceil(p / P).
std::vector<FaultyMeasurement> faultsOf(const BenchmarkResults& results, const Machine& machine);

// The measurements that may be quoted: no fault of their own, none on the
// serial runs of their size.
std::vector<Measurement> quotableMeasurements(const BenchmarkResults& results,
                                              const std::vector<FaultyMeasurement>& faults);

// The best speed-up among the measurements that may be quoted, as its size's
// summary (summariseSizes over those alone): the answer to "how much
// faster". Of equal speed-ups, the larger size's, whose runs hold the most
// work. Nothing when no measurement may be quoted.
std::optional<SizeSummary> bestQuotable(const BenchmarkResults& results, const Machine& machine,
                                        const std::vector<FaultyMeasurement>& faults);

// One line each for the stalled, the thread-limited and the above-the-ideal
// measurements, where there are any: how many, which, and why the first is.
// The summary, the page and standard error give these lines.
std::vector<std::string> faultLines(const BenchmarkResults& results,
                                    const std::vector<FaultyMeasurement>& faults);

// The "reading" of a benchmark, in one sentence, from the measurements that
// may be quoted alone (quotableMeasurements), at every size; what was set
// aside, and why, follows it. Where nothing is left, it says so.
std::string readingOf(const BenchmarkResults& results, int nbProcessors,
                      const std::vector<FaultyMeasurement>& faults);
