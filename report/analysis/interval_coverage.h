#pragma once

#include <string>
#include <vector>

#include "report/input/result_tables.h"

// Whether the intervals a study puts beside its speed-ups keep their promise
// on one machine: the same study called several times, each call's speed-up
// interval of a cell (as the report forms it) is checked against the median
// of all calls' figures for that cell. An interval that promises 93.75% should
// hold that median in at least 93.75% of the calls.

// One call's results of one benchmark, with the processors it ran on (for
// the ideal) and the precision its study settled to.
struct CallResults {
    BenchmarkResults results;
    int nbProcessors = 0;
    double settledWithin = 0;  // relative half-width
    // The most runs a measurement took for it (0: no cap recorded): a cell
    // that holds them stopped for the cap, not because it settled.
    int maxRuns = 0;
};

// Counts over a set of cells of every call.
struct CoverageCount {
    int nbIntervals = 0;  // cells with an interval, over all calls
    int nbCovering = 0;   // of those, how many hold the calls' median
    // The least coverage the runs' intervals behind those cells promise
    // (93.75% for five runs, 95% from six): the share the count must reach.
    double promised = 1;
    double medianRelativeHalfWidth = 0;  // of the speed-up intervals
    // Cells whose speed-up lies beyond the ideal of their team
    // (beyondTheIdeal) while their own runs' interval is within the study's
    // precision: called settled on the strength of runs that cannot be right.
    int nbSettledAboveIdeal = 0;
    // Cells as far above it that took every run allowed and stopped there.
    int nbCappedAboveIdeal = 0;

    double share() const { return nbIntervals == 0 ? 0 : double(nbCovering) / nbIntervals; }
    bool keepsPromise() const { return nbIntervals > 0 && share() >= promised; }
};

struct BenchmarkCoverage {
    std::string name;  // as in out_runs.csv
    int nbCalls = 0;
    CoverageCount allCells;
    CoverageCount twoThreadCells;
};

// The calls' results of one benchmark, in any order; cells missing from a
// call (an interrupted one) are counted where they are present. Throws
// std::invalid_argument when the calls are not of one benchmark.
BenchmarkCoverage intervalCoverage(const std::vector<CallResults>& calls);

// The lines the coverage program prints for one benchmark.
std::string coverageText(const BenchmarkCoverage& coverage);
