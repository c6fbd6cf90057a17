#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "harness/thread_limit.h"
#include "programs/option_grammar.h"

// omp-speedup-limits' command line: the teams to measure.

inline constexpr int largestLimitsTeam = 1024;

struct LimitsCommand {
    bool help = false;
    std::vector<int> teams;  // ascending; 1 always first, the reference
};

// Misuse of the command line; the message names the problem in one line.
using LimitsUsageError = UsageError;

const OptionGrammar& limitsGrammar();

// `--threads LAST` or `--threads FIRST:LAST` (also `--threads=...`): team 1
// and FIRST..LAST; by default 1 and 2 up to the larger of 9 and twice
// nbProcessors, the sweep's own default teams. A team larger than `threads`
// allows (0: no limit stated) is misuse too. Throws LimitsUsageError.
LimitsCommand limitsCommandOf(const ParsedOptions& options, int nbProcessors,
                              const ThreadLimit& threads);

// The arguments parsed with limitsGrammar(), then limitsCommandOf; help is set
// when asked for.
LimitsCommand parseLimitsCommand(const std::vector<std::string>& arguments, int nbProcessors,
                                 const ThreadLimit& threads);
