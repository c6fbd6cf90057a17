#include "harness/interrupt_request.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <string>

namespace {

// The signal of the first request, 0 before one.
volatile sig_atomic_t interrupted = 0;
volatile sig_atomic_t lineWidth = 0;
// The process group of the command running now, 0 when none: it is in a
// group of its own, which no signal to ours reaches.
volatile sig_atomic_t groupToEnd = 0;

// Only kill(), signal() and raise() are called here, all safe in a handler.
// Ending the command here rather than after the handler returns: a request
// that comes just before the wait for it begins would not break that wait.
void noteInterrupt(int signal) {
    if (groupToEnd > 0) kill(-static_cast<pid_t>(groupToEnd), SIGKILL);
    if (interrupted == 0) {
        interrupted = signal;
        return;
    }
    // The second request ends the process at once, as if nothing had been
    // caught.
    ::signal(signal, SIG_DFL);
    raise(signal);
}

void catchSignal(int signal) {
    struct sigaction action {};
    action.sa_handler = noteInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait for a command must break to answer the request.
    action.sa_flags = 0;
    sigaction(signal, &action, nullptr);
}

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

void catchInterrupts() { catchSignal(SIGINT); }

void catchEndRequests() {
    catchSignal(SIGINT);
    // A request to end that nobody may answer (ignored when the program was
    // started, as nohup does) stays ignored.
    for (const int signal : {SIGTERM, SIGHUP}) {
        struct sigaction current {};
        sigaction(signal, nullptr, &current);
        if (current.sa_handler != SIG_IGN) catchSignal(signal);
    }
}

void endGroupOnInterrupt(long processGroup) {
    groupToEnd = static_cast<sig_atomic_t>(processGroup);
}

int interruptExitStatus() { return 128 + (interrupted != 0 ? interrupted : SIGINT); }

std::string interruptCause() {
    switch (interrupted) {
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "Ctrl-C";
    }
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
