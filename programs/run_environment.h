#pragma once

#include <cstdio>

// The conditions of the run, for whoever judges its figures: processors,
// OpenMP version and runtime, every OMP_* variable in force, compiler and build.
// Notes when the sweep's teams outnumber the processors and when threads are
// left unbound. Written as a block of lines to the stream given (standard
// error in the program, so standard output keeps only the measurements).
void describeEnvironment(std::FILE* out);

// The OpenMP version a _OPENMP date stands for ("4.5" for 201511), or "" when
// the date is not one the standard has used.
const char* openmpVersionName(int openmpDate);
