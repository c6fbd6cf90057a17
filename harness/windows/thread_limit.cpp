#include "harness/thread_limit.h"

#include <windows.h>

#include <string>

namespace {

// The stack each new thread reserves unless told otherwise: the size the
// executable's header asks for, which the runtime's threads take too.
SIZE_T defaultStackReserve() {
    const auto* image = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
    if (image == nullptr) return 0;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
    return static_cast<SIZE_T>(nt->OptionalHeader.SizeOfStackReserve);
}

}  // namespace

// Windows sets no count of threads: what stops a team is the address space
// its stacks take. Only a 32-bit process runs short of it: there, the free
// address space divided by the stack each thread reserves is an upper bound
// (the system takes more of it for each thread, so a team a little smaller
// may still fail, with the runtime's own message).
ThreadLimit processThreadLimit() {
    if (sizeof(void*) > 4) return ThreadLimit{};
    const SIZE_T stack = defaultStackReserve();
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (stack == 0 || !GlobalMemoryStatusEx(&status)) return ThreadLimit{};
    const long nbThreads = static_cast<long>(status.ullAvailVirtual / stack);
    return ThreadLimit{
        nbThreads, "the 32-bit address space: " + std::to_string(status.ullAvailVirtual >> 20) +
                       " MiB free, " + std::to_string(stack >> 10) + " KiB of stack per thread"};
}
