#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "harness/output_error.h"
#include "harness/result_formats.h"
#include "harness/timed_run.h"

// The result files. Each writer opens its file, prints exactly one line and
// closes it again, so every finished row is with the operating system before
// the next measurement starts.
//
// A writer that cannot open, print to or close its file throws OutputError, after cutting the file
// back to what it held before the call: rows already written stay whole and no half row is left
// behind.

// The names and columns of the files are in result_formats.h; the record of
// a run's conditions, out_environment.txt, is written by run_conditions.h.

// Creates the file anew with just the header of its format: how every result
// file starts.
void writeHeaderLine(const char* fileName, const CsvFileFormat& format);

void appendVectorRow(const char* fileName, int nbThreads, int size, float executionTime,
                     float speedUp, float efficacity, float realEfficacity);
void appendPiRow(const char* fileName, int nbThreads, int nbPas, float executionTime, float speedUp,
                 float efficacity, float realEfficacity, double pi);

// Every timed interval, one row each: the spread behind each mean and the team
// the runtime really granted, and the run's identifier (runIdentifier), which
// out_environment.txt holds too. Rows of one call are written whole or not at
// all; they are numbered from firstRun on (a measurement taken up again goes on
// from its last number). The serial runs are filed with nbThreads
// runsFileSerialThreads.
void appendRunRows(const char* fileName, const char* benchmark, int size, int nbThreads,
                   const TimedRun* runs, std::size_t nbRuns, std::size_t firstRun = 1);

// The limits the probe measured: one row per quantity and team size, its
// median, lowest and highest figure with three decimals in `unit`, and the
// smallest team the runtime formed for it.
void appendLimitsRow(const char* fileName, const char* quantity, int nbThreads, int size,
                     double median, double lowest, double highest, const char* unit,
                     int grantedThreads);
