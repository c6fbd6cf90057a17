#pragma once

#include <string>
#include <vector>

#include "harness/thread_placement.h"

// The rows of out_placement.csv and out_waits.csv (result_formats.h), written
// as result_files.h writes every result file: a call's rows whole or not at
// all, the file's header written first with writeHeaderLine.

// A row per thread of the record: benchmark's loop at size with a team of
// nbThreads asked.
void appendPlacementRows(const char* fileName, const char* benchmark, int size, int nbThreads,
                         const PlacementRecord& record);

// A row for a team of nbThreads asked.
void appendWaitRow(const char* fileName, int nbThreads, const WaitRecord& record);

// "0 1 3": how the placement file lists processors.
std::string processorList(const std::vector<int>& processors);
