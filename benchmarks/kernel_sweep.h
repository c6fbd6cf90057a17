#pragma once

#include <stdexcept>

#include "benchmarks/kernel.h"
#include "benchmarks/kernel_registry.h"
#include "benchmarks/study_watcher.h"
#include "benchmarks/sweep.h"

// A kernel that cannot be measured: one of its calls threw, or it states a
// tolerance that is none. The message names the kernel, and the size and the
// team it was at.
class KernelFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A parallel form whose result differs from the serial form's beyond the
// kernel's tolerance. The message names the kernel, the size and the team.
class WrongResult : public KernelFailure {
public:
    using KernelFailure::KernelFailure;
};

// What becomes of each measured (size, team size) cell of a kernel: a row of
// its result file, and for pi a console line too.
class CellWriter {
public:
    virtual ~CellWriter() = default;
    // Untimed, after the untimed run at a team size, before its timed runs.
    virtual void beginCell(int nbThreads) { (void)nbThreads; }
    virtual void finishCell(const Cell& cell) = 0;
};

// Sweeps `kernel` over the study, its runs filed under its name in
// out_runs.csv and its cells handed to `writer`. Warnings name programName; a
// watcher, when given, hears of each measurement and may stop the sweep:
// false when it did. Throws WrongResult before timing a parallel form that
// fails the kernel's check, KernelFailure when a call of the kernel throws
// (but std::bad_alloc, which passes as it is) or its tolerance is none. An
// exception that leaves a parallel region ends the process in the runtime,
// where nothing can catch it: the sweep then names the kernel, the size and
// the team on standard error and ends the process with status 1.
bool runKernelSweep(Kernel& kernel, CellWriter& writer, const Study& study, const char* programName,
                    StudyWatcher* watcher);

// A registered kernel: one row per cell appended to out_<name>.csv, whose
// header (the vector file's layout) must exist.
bool runKernelBenchmark(const RegisteredKernel& registered, const Study& study,
                        const char* programName, StudyWatcher* watcher = nullptr);
