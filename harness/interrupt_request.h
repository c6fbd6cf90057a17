#pragma once

// Ctrl-C as a request rather than an end: once catchInterrupts() has run, the
// first Ctrl-C (SIGINT; the console's Ctrl-C and Ctrl-Break on Windows) only
// marks the request, which the program answers at its next safe point. A
// second one ends the process at once, as if nothing had been caught, for a
// user who will not wait.
void catchInterrupts();

// Whether Ctrl-C has been pressed since catchInterrupts().
bool interruptRequested();

// The exit status a shell gives a program that Ctrl-C ended.
inline constexpr int interruptedExitStatus = 130;

// Whether standard error is a terminal (a console on Windows), where a line
// that redraws itself can be shown.
bool standardErrorIsTerminal();
