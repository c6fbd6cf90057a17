#pragma once

#include <cstdio>
#include <ctime>
#include <vector>

#include "harness/benchmark_json.h"
#include "harness/run_conditions.h"

// The conditions of the run, for whoever judges its figures: when it started,
// the processors (how many, which model, their caches), the OpenMP version and
// runtime, every OMP_* variable in force and the binding the runtime applies,
// compiler and build. Gathered once, before any team exists; the study is the
// caller's to add.
RunConditions gatherRunConditions(std::time_t startTime);

// The same conditions as a block of lines, with notes when the study's teams
// outnumber the processors and when threads are left unbound. Written to the
// stream given (standard error in the program, so standard output keeps only
// the measurements). The block's title names the program; the study, which
// the user has just typed, is left out.
void describeEnvironment(std::FILE* out, const RunConditions& conditions,
                         const std::vector<int>& teamSizes,
                         const char* programName = "omp-speedup");

// The same conditions as the context block of a JSON file of runs, which
// names the executable and the host.
JsonContext jsonContextOf(const RunConditions& conditions, const char* executable);

// The OpenMP version a _OPENMP date stands for ("4.5" for 201511), or "" when
// the date is not one the standard has used.
const char* openmpVersionName(int openmpDate);
