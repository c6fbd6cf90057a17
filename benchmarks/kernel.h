#pragma once

#include <memory>
#include <string>

// How a kernel's parallel loop splits its work: undeclared; schedule(static)
// over the whole loop; schedule(runtime), which the runtime's setting
// (OMP_SCHEDULE) decides, so a study of schedules can vary it; any other.
enum class LoopSchedule { undeclared, staticBlocks, runtime, other };

// A loop measured by the sweep: the same work done once by one thread and once
// by a team. The sweep times runSerial() and runParallel() alone; everything
// else is called outside the timed intervals. For each size of a study:
//
//   prepare(size)                       once, before any run of that size
//   resetRun(); runSerial()             an untimed run, then each timed run
//   resetRun(); runParallel(nbThreads)  an untimed run at each team size,
//                                       then each timed run
//   release()                           once, after the last run of the size
//
// A kernel that states a tolerance is checked before its parallel form is
// timed: after clearResult() and a serial run, and again after clearResult()
// and a parallel run at each team size, result() must agree within the
// tolerance. A parallel form that does not is reported as wrong (its name,
// the size and the team on standard error) and the study ends there.
//
// What a timed run computes must stay observable, or the optimiser may delete
// the loop: write it to the kernel's own members (the check reads them), or
// pass it to keepObservable (benchmarks/keep_observable.h).
class Kernel {
public:
    virtual ~Kernel() = default;

    // Names the kernel's result file, out_<name>.csv, and its runs in
    // out_runs.csv: letters, digits, '-' and '_' (harness/kernel_name.h).
    virtual std::string name() const = 0;
    // What the size counts, for the reader: "elements", "steps", "cells".
    virtual std::string sizeWords() const = 0;

    // Untimed: allocate and fill the data of `size` (at least 1).
    virtual void prepare(int size) = 0;
    // Untimed, before every run: undo what a run leaves that the next must
    // not find (a running sum back to zero). Most kernels need nothing.
    virtual void resetRun() {}
    // Timed: the work, by the calling thread alone.
    virtual void runSerial() = 0;
    // Timed: the same work over a team of nbThreads threads (an OpenMP
    // parallel region with num_threads(nbThreads)). Returns the team size the
    // runtime granted: omp_get_num_threads() inside the region.
    virtual int runParallel(int nbThreads) = 0;
    // Untimed: free what prepare() took.
    virtual void release() {}

    // How runParallel splits the work among the team. Only equal static
    // blocks (schedule(static) over the whole loop) let the report hold a
    // bound team to p / ceil(p / P) on P processors; any other, or none
    // declared, is held to min(p, P), the most any split can give.
    virtual LoopSchedule schedule() const { return LoopSchedule::undeclared; }

    // The largest relative difference, |parallel - serial| / |serial|, that
    // the check lets pass: 0 for a result that must agree bit for bit, more
    // where the team adds in another order. noResultCheck leaves the kernel
    // unchecked.
    virtual double tolerance() const { return noResultCheck; }
    // Untimed, before each checked run: leave the result so that a run that
    // skips part of its work cannot show the previous run's (fill an output
    // with NaN, say).
    virtual void clearResult() {}
    // One number that sums up the last run's result: a reduction's value, a
    // checksum of an output array.
    virtual double result() const { return 0; }

    static constexpr double noResultCheck = -1;
};

using KernelFactory = std::unique_ptr<Kernel> (*)();

// How the file that registers a kernel was compiled, as far as that file
// knows: its compiler from the compiler's own macros, its build type and
// flags when the build hands them over (omp_speedup_record_build() of the
// CMake package, or OMP_SPEEDUP_KERNEL_BUILD_TYPE and
// OMP_SPEEDUP_KERNEL_BUILD_FLAGS defined by hand); "" where unknown.
struct KernelBuild {
    const char* compiler;
    const char* buildType;
    const char* buildFlags;
};

#if defined(__clang__)
#define OMP_SPEEDUP_KERNEL_COMPILER_ "Clang " __clang_version__
#elif defined(__GNUC__)
#define OMP_SPEEDUP_KERNEL_COMPILER_ "GCC " __VERSION__
#else
#define OMP_SPEEDUP_KERNEL_COMPILER_ ""
#endif
#ifndef OMP_SPEEDUP_KERNEL_BUILD_TYPE
#define OMP_SPEEDUP_KERNEL_BUILD_TYPE ""
#endif
#ifndef OMP_SPEEDUP_KERNEL_BUILD_FLAGS
#define OMP_SPEEDUP_KERNEL_BUILD_FLAGS ""
#endif

// Adds a kernel to the registry when the program starts: what
// OMP_SPEEDUP_REGISTER_KERNEL expands to.
class KernelRegistration {
public:
    explicit KernelRegistration(KernelFactory make, KernelBuild build = {});
};

#define OMP_SPEEDUP_KERNEL_CONCAT_(a, b) a##b
#define OMP_SPEEDUP_KERNEL_NAME_(line) \
    OMP_SPEEDUP_KERNEL_CONCAT_(ompSpeedupKernelRegistration, line)

// One line, at namespace scope in a source file of the program, registers a
// kernel class (a Kernel with a default constructor that allocates nothing):
//   OMP_SPEEDUP_REGISTER_KERNEL(DotProduct);
// omp-speedup-sweep --benchmark dot then measures it.
#define OMP_SPEEDUP_REGISTER_KERNEL(Type)                                                   \
    static const KernelRegistration OMP_SPEEDUP_KERNEL_NAME_(__LINE__) {                    \
        []() -> std::unique_ptr<Kernel> { return std::make_unique<Type>(); }, KernelBuild { \
            OMP_SPEEDUP_KERNEL_COMPILER_, OMP_SPEEDUP_KERNEL_BUILD_TYPE,                    \
                OMP_SPEEDUP_KERNEL_BUILD_FLAGS                                              \
        }                                                                                   \
    }
