#pragma once

#include <string>
#include <vector>

// Figures for the pi kernel, measured side by side in one process: the serial
// cost of a step against the loops it replaces, and a reference 2-thread
// speed-up to hold omp-speedup's cells against; then the 2-thread vector
// addition within the caches on vectors that start a cache line against the
// same vectors 16 bytes past one. Prints them on standard
// output; returns 0, or 1 when the loops' sums disagree or the output fails.
// It takes no arguments but --help and --version (alone); any other is a
// misuse, status 2.
int runKernelBench(const std::vector<std::string>& arguments);
