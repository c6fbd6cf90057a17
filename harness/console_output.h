#pragma once

// Hands what has been printed to standard output to the system at once, so a
// piped run shows each line as it is measured. Throws OutputError when the
// console cannot take it (closed, or a full disk behind a redirection).
void flushConsole();
