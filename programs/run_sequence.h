#pragma once

// The whole benchmark run: the environment and result files, both sweeps, the
// closing prompt.
// Returns the process exit status: 0 after a complete run; 1, with one line on
// standard error, when a result file or the console could not be written or
// memory ran out.
int runOmpSpeedup();
