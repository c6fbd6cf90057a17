#pragma once

#include "harness/output_error.h"

// The two result files. Each writer opens its file, prints exactly one line and
// closes it again, so every finished row is with the operating system before
// the next measurement starts.
//
// A writer that cannot open, print to or close its file throws OutputError, after cutting the file back to what it held before the call:
// rows already written stay whole and no half row is left behind.

inline constexpr const char* vectorFileName = "out_vector.csv";
inline constexpr const char* piFileName = "out_pi.csv";

void writeVectorHeader(const char* fileName);
void writePiHeader(const char* fileName);

void appendVectorRow(const char* fileName, int nbThreads, int size, float executionTime,
                     float speedUp, float efficacity, float realEfficacity);
void appendPiRow(const char* fileName, int nbThreads, int nbPas, float executionTime,
                 float speedUp, float efficacity, float realEfficacity, double pi);
