#pragma once

#include "benchmarks/study_watcher.h"
#include "benchmarks/sweep.h"

// Element-wise addition of two float vectors, serial against parallel; appends
// one row per (size, team size) to out_vector.csv, whose header must exist.
// Warnings on standard error name programName. A watcher, when given, hears
// of each measurement and may stop the sweep: false when it did.
bool runVectorBenchmark(const Study& study = designStudy(), const char* programName = "omp-speedup",
                        StudyWatcher* watcher = nullptr);

// Pi by the midpoint rule, serial against parallel; appends one row per (size,
// team size) to out_pi.csv, whose header must exist, and prints a line per row.
// The watcher as for the vector addition.
bool runPiBenchmark(const Study& study = designStudy(), const char* programName = "omp-speedup",
                    StudyWatcher* watcher = nullptr);
