#pragma once

#include <string>
#include <vector>

// omp-speedup-sweep: the study the command line asks for, into the directory
// it names. Returns the process exit status: 0 after a complete study or the
// usage asked for; 2, with one line and the usage on standard error, on
// misuse, having written nothing and created no directory; 1, with one line,
// when a result file, the directory or the console failed or memory ran out.
int runOmpSpeedupSweep(const std::vector<std::string>& arguments);
