#include "harness/interrupt_request.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace {

std::atomic<bool> interrupted{false};
std::atomic<std::size_t> lineWidth{0};

// Windows calls this on a thread of its own.
BOOL WINAPI noteInterrupt(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    if (interrupted.exchange(true)) {
        // The second press: end now, with the status a first press earns.
        std::_Exit(interruptedExitStatus);
    }
    return TRUE;
}

// FALSE passes the event on to the default handler, which ends the process.
BOOL WINAPI blankLineAndEnd(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    const std::size_t width = lineWidth.load();
    if (width > 0) {
        const std::string blank = "\r" + std::string(width, ' ') + "\r";
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), blank.data(), static_cast<DWORD>(blank.size()),
                  &written, nullptr);
    }
    return FALSE;
}

}  // namespace

void blankLineWhenInterrupted() { SetConsoleCtrlHandler(blankLineAndEnd, TRUE); }

void noteLineOnTerminal(std::size_t width) { lineWidth.store(width < 4096 ? width : 4096); }

void catchInterrupts() { SetConsoleCtrlHandler(noteInterrupt, TRUE); }

bool interruptRequested() { return interrupted.load(); }

// The console's close and log-off events end the process whatever a handler
// does; the job object of each command ends it with the process.
void catchEndRequests() { catchInterrupts(); }

void endGroupOnInterrupt(long) {}

int interruptExitStatus() { return interruptedExitStatus; }

std::string interruptCause() { return "Ctrl-C"; }

bool standardErrorIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}
