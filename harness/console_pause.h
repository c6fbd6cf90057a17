#pragma once

// The end-of-run "press a key" prompt. It waits only when someone can answer:
// with standard input redirected (a pipe, a file, CI) it returns at once.
void pauseConsole();
