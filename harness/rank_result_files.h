#pragma once

#include <cstddef>
#include <string>

#include "harness/output_error.h"
#include "harness/result_files.h"
#include "harness/result_formats.h"
#include "harness/timed_run.h"

// The result files of a study over several processes (ranks), each with a
// team of threads. They are written as the other result files are: one row
// per call, opened and closed for it, cut back to whole rows on a failure.
//
// A study over rank counts is a series of runs, one per rank count, that add
// their rows to the files the first run created.

// Their names and columns are in result_formats.h (mpiVectorFileFormat,
// mpiPiFileFormat, mpiRunsFileFormat).

// What a file holds before a run adds to it.
enum class HeaderState {
    absent,    // no file, or an empty one: the run writes the header
    matching,  // its first line is the header: the run adds rows after it
    differing  // anything else: rows of another layout, not to be mixed
};

// Throws OutputError when the file is there but cannot be read.
HeaderState headerStateOf(const char* fileName, const std::string& header);

// Whether the file ends with a line end, or is empty or absent: a run adding
// to a file whose last line was cut short would merge its first line into
// that one. Throws OutputError when the file is there but cannot be read.
bool endsWithLineEnd(const char* fileName);

// efficacity is speedUp / (ranks x nbThreads). The floats print as "%lf" does
// their widened values, as in the single-process files.
void appendMpiVectorRow(const char* fileName, int nbRanks, int nbThreads, int size,
                        float executionTime, float speedUp, float efficacity);
void appendMpiPiRow(const char* fileName, int nbRanks, int nbThreads, int nbPas,
                    float executionTime, float speedUp, float efficacity, double pi);

// Every timed interval, numbered from firstRun on, with the run's identifier:
// a measurement taken up again continues its numbers. The
// serial runs are filed as 1 rank with nbThreads mpiRunsFileSerialThreads: a
// team of 1 is measured in its own right here, one rank of threads beside
// another.
void appendMpiRunRows(const char* fileName, const char* benchmark, int nbRanks, int size,
                      int nbThreads, const TimedRun* runs, std::size_t nbRuns,
                      std::size_t firstRun = 1);
