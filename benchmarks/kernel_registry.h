#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "benchmarks/kernel.h"

// The kernels registered with OMP_SPEEDUP_REGISTER_KERNEL, beside the
// project's own two, which the sweep runs by their own names.
struct RegisteredKernel {
    std::string name;
    std::string sizeWords;
    KernelFactory make;
    // "compiler GCC 12.2.0, build type Release, flags -O3 -DNDEBUG": as the
    // file that registered it says, "unknown" for what it does not.
    std::string build;
    LoopSchedule schedule = LoopSchedule::undeclared;
};

// What a kernel's sizes count is recorded in out_environment.txt and shown on
// the charts' axes: one short line.
inline constexpr std::size_t longestSizeWords = 40;

// Why a kernel's tolerance() is no tolerance (NaN, infinite, negative but
// Kernel::noResultCheck), in words that follow "its tolerance() is <value>: ";
// empty when it is one. A NaN would let every result pass the check.
std::string toleranceProblem(double tolerance);

// By name, whatever order the program's files registered them in.
const std::vector<RegisteredKernel>& registeredKernels();

// nullptr when no kernel has that name.
const RegisteredKernel* findRegisteredKernel(const std::string& name);

// What went wrong registering kernels (a name that cannot name a file, one
// name twice), one line each: a program that measures kernels refuses to
// start while there is any.
const std::vector<std::string>& kernelRegistrationProblems();
