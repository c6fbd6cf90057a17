#pragma once

#include <string>

// Why the default team (OMP_NUM_THREADS) cannot be started here, in one line;
// empty when it may be. Checked before any demonstration runs: the runtime
// met with an impossible team ends the process on its own terms, or crashes.
std::string impossibleDefaultTeam();
