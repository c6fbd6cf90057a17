#pragma once

#include <optional>
#include <string>
#include <vector>

#include "harness/stall_rule.h"
#include "harness/team_ideal.h"
#include "report/input/result_tables.h"

// The experimentally determined serial fraction of Karp and Flatt,
// (1/S - 1/p) / (1 - 1/p): the share of the serial time that a team of p
// threads did not spread, overheads included. NaN where it has no meaning
// (one thread, or no speed-up figure).
double serialFraction(double speedUp, int nbThreads);

// More threads than processors: some of them must wait for a turn.
bool isOversubscribed(int nbThreads, int nbProcessors);

// The best an unbound team can do: the system may move threads between
// processors to even out their blocks, up to min(p, P).
double unboundCeiling(int nbThreads, int nbProcessors);

// The ideal a team's speed-up is held to. p / ceil(p / P) assumes equal
// static blocks on bound threads; a loop split otherwise, or threads the
// system may move, can even the work out up to min(p, P), and nothing can do
// more.
struct TestedIdeal {
    double value;
    bool staticBlocks;  // p / ceil(p / P); otherwise min(p, P)
    // "the ideal p/ceil(p/P) 1.50" or "the ideal min(p, P) 2.00"
    std::string words() const;
};
TestedIdeal testedIdeal(bool staticBlocks, bool unbound, int nbThreads, int nbProcessors);

// A stalled team, by the rule of harness/stall_rule.h, which the study applies
// to its runs as it files them.
// "stalled: ..." with the evidence and the likely cause; nothing when the
// team at this size is not stalled, or its runs are not on record.
std::optional<std::string> stallOf(const BenchmarkResults& results, int size, int nbThreads,
                                   int nbProcessors, bool unbound);

// A command's team of two or more whose every run kept at most one processor
// busy (oneProcessorShare) while every serial run of the size kept one busy
// throughout (busyShare): the team ran as one thread. "thread-limited: ...";
// nothing otherwise, for our own loops, and where the processor time is not
// on record.
std::optional<std::string> threadLimitOf(const BenchmarkResults& results, int size, int nbThreads);

// "above the ideal: ..." for a team's figure above the ideal it is held to by
// more than beyondTheIdeal.
std::optional<std::string> aboveIdealOf(const BenchmarkResults& results, const Measurement& m,
                                        int nbProcessors, bool unbound);

// The serial time behind one size: the median of its serial runs from
// out_runs.csv (the one serial run of older files) when they are there, else what the coarser
// columns of the result file give (executionTime x speedUp, from the row whose time has the most
// digits).
double serialTimeOf(const BenchmarkResults& results, int size);

struct SizeSummary {
    int size;
    double serialTime;  // seconds
    double bestSpeedUp;
    int bestThreads;  // the smallest team that reached it
    double bestEfficiency;
    double bestAgainstIdeal;     // speed-up / the tested ideal of the best team
    double serialFractionAtTwo;  // NaN when no team of two was measured
    double serialFractionAtBest;
};

std::vector<SizeSummary> summariseSizes(const BenchmarkResults& results, int nbProcessors,
                                        bool unbound = false);

// One sentence on what the figures say: whether teams pay off, where the
// speed-up stops growing, where the processors run out. Every figure of
// `results` is taken at its word: report/analysis/cell_faults.h sets aside those
// that cannot be.
std::string readingOfFigures(const BenchmarkResults& results, int nbProcessors);
