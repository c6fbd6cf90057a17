#pragma once

#include <cstddef>

// Ctrl-C as a request rather than an end: once catchInterrupts() has run, the
// first Ctrl-C (SIGINT; the console's Ctrl-C and Ctrl-Break on Windows) only
// marks the request, which the program answers at its next safe point. A
// second one ends the process at once, as if nothing had been caught, for a
// user who will not wait.
void catchInterrupts();

// Whether Ctrl-C has been pressed since catchInterrupts().
bool interruptRequested();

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
