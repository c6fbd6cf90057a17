#pragma once

#include "benchmarks/study_watcher.h"
#include "benchmarks/sweep.h"
#include "mpi/rank_world.h"

// The two benchmarks over the ranks of a world, every rank calling with the
// same study. The root appends one row per (size, team size) to
// out_mpi_vector.csv or out_mpi_pi.csv, whose headers must be there, and
// every run to out_mpi_runs.csv; the watcher, on the root, hears of each
// measurement. Throws WrongResultError on every rank when a result is wrong,
// OutputError on the root when a file cannot be written.
void runRankVectorBenchmark(const RankWorld& world, const Study& study, const char* programName,
                            StudyWatcher* watcher);

// Prints a line per row on the root's standard output.
void runRankPiBenchmark(const RankWorld& world, const Study& study, const char* programName,
                        StudyWatcher* watcher);
