#pragma once

#include <string>
#include <vector>

#include "mpi/rank_world.h"

// omp-speedup-mpi on one rank of its world: every rank calls it with the same
// arguments. Returns the rank's exit status: 0 after a complete study or the
// usage asked for; 2 on misuse (one line and the usage from the root only,
// nothing written); 1 when a file, the directory or the console failed, or a
// result was wrong. A rank that fails while the others wait for it ends the
// whole world with status 1, after its message.
int runOmpSpeedupMpi(const RankWorld& world, const std::vector<std::string>& arguments);
