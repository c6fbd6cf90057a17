#pragma once

#include <string>
#include <vector>

// What it takes to start this program again over itself, for the settings an
// OpenMP runtime reads once, as it is loaded, before main.

// The processors this process may run on: its affinity mask, which a launcher
// (taskset, mpirun --bind-to, srun, a batch system) may have narrowed. Empty
// where the system does not say.
std::vector<int> allowedProcessors();

// Replaces this process with a new start of its own executable: the same
// arguments, the environment as it is now, the same process id, parent and
// standard streams. Returns only when that fails, with the system's reason.
std::string restartOwnExecutable(char** argv);

// Why this platform's programs leave their threads unbound by default; ""
// where they bind them.
const char* defaultBindingUnavailableReason();

// Sets a variable of this process's environment, for itself and whatever it
// starts; false when the system refuses.
bool setEnvironmentVariable(const char* name, const char* value);
