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

// A process inherits the processors of the thread that starts it. Under
// OMP_PROC_BIND the runtime has bound this program's first thread to its first
// place before main, and a program started from it (a command of a study, the
// process of a setting) would run its whole team on that one place. A thread
// that only starts processes and waits for them calls this first: it takes
// back every processor of the runtime's places, which are the processors the
// program was started with (a taskset around it still holds). Where the
// system sets no processors per thread, it does nothing.
void letChildrenUseEveryProcessor();

// Sets a variable of this process's environment, for itself and whatever it
// starts; false when the system refuses.
bool setEnvironmentVariable(const char* name, const char* value);
