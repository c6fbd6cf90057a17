#include "harness/interrupt_request.h"

#include <signal.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t interrupted = 0;

void noteInterrupt(int) { interrupted = 1; }

}  // namespace

void catchInterrupts() {
    struct sigaction action {};
    action.sa_handler = noteInterrupt;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: the second SIGINT meets the default action and ends the
    // process. No SA_RESTART is needed: nothing waits on a slow call.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
}

bool interruptRequested() { return interrupted != 0; }

bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }
