#pragma once

#include <string>
#include <vector>

// omp-speedup-limits: measures what bounds the speed-ups on this machine
// into out_limits.csv. Returns the exit status: 0; 2 for misuse of the
// command line, with the usage; 1 when the file cannot be written or the
// vectors do not fit, with one line on standard error.
int runOmpSpeedupLimits(const std::vector<std::string>& arguments);
