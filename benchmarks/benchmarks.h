#pragma once

#include "benchmarks/sweep.h"

// Element-wise addition of two float vectors, serial against parallel; appends
// one row per (size, team size) to out_vector.csv, whose header must exist.
// Warnings on standard error name programName.
void runVectorBenchmark(const Study& study = designStudy(),
                        const char* programName = "omp-speedup");

// Pi by the midpoint rule, serial against parallel; appends one row per (size,
// team size) to out_pi.csv, whose header must exist, and prints a line per row.
void runPiBenchmark(const Study& study = designStudy(), const char* programName = "omp-speedup");
