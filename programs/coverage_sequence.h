#pragma once

#include <string>
#include <vector>

// omp-speedup-coverage DIR DIR...: the result directories of several calls of
// one study on one machine, and how often each call's speed-up intervals hold
// the median of all calls' figures. Returns the exit status: 0 when it could
// say, 1 when the figures were read and an interval broke its promise, 2 for
// misuse or a directory it could not read.
int runCoverage(const std::vector<std::string>& arguments);
