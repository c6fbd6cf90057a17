#pragma once

#include <cstddef>
#include <string>

// Ctrl-C as a request rather than an end: once catchInterrupts() has run, the
// first Ctrl-C (SIGINT; the console's Ctrl-C and Ctrl-Break on Windows) only
// marks the request, which the program answers at its next safe point. A
// second one ends the process at once, as if nothing had been caught, for a
// user who will not wait.
void catchInterrupts();

// Whether Ctrl-C has been pressed since catchInterrupts().
bool interruptRequested();

// catchInterrupts(), and SIGTERM and SIGHUP (kill, timeout, a closed
// terminal) taken as the same request, for a program that has a command to
// end before it ends. Windows has neither signal: there a job object ends
// the commands with the program, however it ends.
void catchEndRequests();

// The process group a request ends at once, from the signal's handler (the
// running command's, which no signal to the study reaches): the wait for it
// then ends however late the request came, and a second request, which ends
// the process, leaves nothing of it running. 0 for none. Nothing on Windows,
// whose job objects do it.
void endGroupOnInterrupt(long processGroup);

// The exit status a shell gives a program ended by the request's signal
// (130 for Ctrl-C, 143 for SIGTERM, 129 for SIGHUP), and the words that name
// it in a message ("Ctrl-C", "SIGTERM").
int interruptExitStatus();
std::string interruptCause();

// For a program that lets Ctrl-C end it rather than catch it: before the
// process ends by the signal, the line of the width last noted is blanked on
// standard error, so that a line drawn over and over (a progress line) does
// not stay under the shell's prompt.
void blankLineWhenInterrupted();

// The width of the line now drawn on standard error, 0 when none is.
void noteLineOnTerminal(std::size_t width);

// The exit status a shell gives a program that Ctrl-C ended.
inline constexpr int interruptedExitStatus = 130;

// Whether standard error is a terminal (a console on Windows), where a line
// that redraws itself can be shown.
bool standardErrorIsTerminal();
