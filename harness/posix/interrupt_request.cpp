#include "harness/interrupt_request.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t interrupted = 0;
volatile sig_atomic_t lineWidth = 0;

void noteInterrupt(int) { interrupted = 1; }

// Only write() is safe here. SA_RESETHAND has put back the default action,
// which the signal raised again meets once this returns.
void blankLineAndEnd(int signal) {
    static const char blanks[] = "                                ";
    const int saved = errno;
    if (lineWidth > 0) {
        ssize_t ignored = write(STDERR_FILENO, "\r", 1);
        for (sig_atomic_t left = lineWidth; left > 0;) {
            const std::size_t chunk =
                left < static_cast<sig_atomic_t>(sizeof blanks - 1) ? left : sizeof blanks - 1;
            ignored = write(STDERR_FILENO, blanks, chunk);
            left -= static_cast<sig_atomic_t>(chunk);
        }
        ignored = write(STDERR_FILENO, "\r", 1);
        (void)ignored;
    }
    errno = saved;
    raise(signal);
}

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

void blankLineWhenInterrupted() {
    struct sigaction action {};
    action.sa_handler = blankLineAndEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
}

void noteLineOnTerminal(std::size_t width) {
    lineWidth = static_cast<sig_atomic_t>(width < 4096 ? width : 4096);
}

bool interruptRequested() { return interrupted != 0; }

bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }
