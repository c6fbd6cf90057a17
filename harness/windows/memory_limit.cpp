#include "harness/memory_limit.h"

#include <windows.h>

// A 32-bit process runs out of address space (2 GiB, or 4 GiB on 64-bit
// Windows for a large-address-aware program) long before memory.
MemoryLimit processMemoryLimit() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return MemoryLimit{};
    if (status.ullTotalVirtual < status.ullTotalPhys)
        return MemoryLimit{status.ullTotalVirtual, "the process's address space"};
    return MemoryLimit{status.ullTotalPhys, "physical memory"};
}
