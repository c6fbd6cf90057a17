#pragma once

// Hands what has been printed to standard output to the system at once, so a
// piped run shows each line as it is measured. Throws OutputError when the
// console cannot take it (closed, or a full disk behind a redirection).
void flushConsole();

// Throws OutputError when the process has no standard output to write to
// (closed, or open for reading only): a run can stop on it before it measures
// or writes anything, rather than at its first console line.
void checkConsoleAtStart();
