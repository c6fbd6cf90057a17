#include "harness/interrupt_request.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<bool> interrupted{false};

// Windows calls this on a thread of its own.
BOOL WINAPI noteInterrupt(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    if (interrupted.exchange(true)) {
        // The second press: end now, with the status a first press earns.
        std::_Exit(interruptedExitStatus);
    }
    return TRUE;
}

}  // namespace

void catchInterrupts() { SetConsoleCtrlHandler(noteInterrupt, TRUE); }

bool interruptRequested() { return interrupted.load(); }

bool standardErrorIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}
