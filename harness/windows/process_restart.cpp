#include "harness/process_restart.h"

#include <stdlib.h>
#include <windows.h>

std::vector<int> allowedProcessors() {
    std::vector<int> processors;
    DWORD_PTR processMask = 0;
    DWORD_PTR systemMask = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask)) return processors;
    for (int id = 0; id < static_cast<int>(8 * sizeof processMask); ++id)
        if ((processMask >> id) & 1) processors.push_back(id);
    return processors;
}

// Windows has no exec: a second process in its place would leave the first
// waiting, with another process id and its own console handling.
std::string restartOwnExecutable(char**) {
    return "a Windows process cannot be replaced by a new start of itself";
}

// The runtime of a MinGW build, libgomp, keeps its places and binding on
// Windows as settings only: no thread is pinned whatever OMP_PROC_BIND says,
// so there is nothing to restart for.
const char* defaultBindingUnavailableReason() {
    return "the OpenMP runtime of a Windows build does not pin threads to processors";
}

bool setEnvironmentVariable(const char* name, const char* value) {
    return _putenv_s(name, value) == 0;
}

// A process started on Windows takes the processors of the process that starts
// it, not of one of its threads: nothing to take back.
void letChildrenUseEveryProcessor() {}
