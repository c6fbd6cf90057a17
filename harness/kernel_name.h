#pragma once

#include <cstddef>
#include <string>

// A kernel's name is part of its result file's name (out_<name>.csv) and of
// the rows of out_runs.csv: letters, digits, '-' and '_', at most
// longestKernelName of them. Names the result files already use for other
// things are reserved.
inline constexpr std::size_t longestKernelName = 64;

// Letters, digits, '-' and '_', in ASCII whatever the locale.
bool isKernelNameCharacter(char c);

// Empty when `name` can name a kernel of one's own, else why not, in a few
// words ("has a blank", "is reserved: ...").
std::string kernelNameProblem(const std::string& name);

// Whether `name` is the project's own loop: "vector" or "pi".
bool isBuiltInKernel(const std::string& name);

// out_<name>.csv.
std::string kernelFileName(const std::string& name);
