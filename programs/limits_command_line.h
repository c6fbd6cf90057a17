#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "harness/thread_limit.h"

// omp-speedup-limits' command line: the teams to measure.

inline constexpr int largestLimitsTeam = 1024;

struct LimitsCommand {
    bool help = false;
    std::vector<int> teams;  // ascending; 1 always first, the reference
};

// Misuse of the command line; the message names the problem in one line.
class LimitsUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

extern const char* const limitsUsage;

// `--threads LAST` or `--threads FIRST:LAST` (also `--threads=...`): team 1
// and FIRST..LAST; by default 1 and 2 up to the larger of 9 and twice
// nbProcessors, the sweep's own default teams. A team larger than `threads`
// allows (0: no limit stated) is misuse too. Throws LimitsUsageError.
LimitsCommand parseLimitsCommand(const std::vector<std::string>& arguments, int nbProcessors,
                                 const ThreadLimit& threads);
