#pragma once

#include <vector>

// Where the calling thread runs, for the record of where a team's threads ran.

// The processor the calling thread runs on at this moment; -1 where the
// system does not say.
int currentProcessor();

// The processors the calling thread may run on (its own affinity mask, which a
// bound OpenMP thread has narrowed to its place); empty where the system does
// not say.
std::vector<int> threadAllowedProcessors();
