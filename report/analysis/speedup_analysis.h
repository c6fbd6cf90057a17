#pragma once

#include <string>
#include <vector>

#include "report/input/result_tables.h"

// The experimentally determined serial fraction of Karp and Flatt,
// (1/S - 1/p) / (1 - 1/p): the share of the serial time that a team of p
// threads did not spread, overheads included. NaN where it has no meaning
// (one thread, or no speed-up figure).
double serialFraction(double speedUp, int nbThreads);

// More threads than processors: some of them must wait for a turn.
bool isOversubscribed(int nbThreads, int nbProcessors);

// The best a team of p threads bound to P processors can do with a static
// schedule: every thread gets an equal block, so the processor that holds the
// most threads, ceil(p / P) of them, finishes last. p / ceil(p / P): p while
// p <= P, then a saw-tooth (3 threads on 2 processors: 1.5, 4: 2, 5: 1.67).
double idealSpeedUp(int nbThreads, int nbProcessors);

// The best an unbound team can do: the system may move threads between
// processors to even out their blocks, up to min(p, P).
double unboundCeiling(int nbThreads, int nbProcessors);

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
    double bestAgainstIdeal;     // speed-up / idealSpeedUp of the best team
    double serialFractionAtTwo;  // NaN when no team of two was measured
    double serialFractionAtBest;
};

std::vector<SizeSummary> summariseSizes(const BenchmarkResults& results, int nbProcessors);

// One sentence on what the figures say: whether teams pay off, where the
// speed-up stops growing, where the processors run out.
std::string readingOf(const BenchmarkResults& results, int nbProcessors);
