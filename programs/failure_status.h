#pragma once

#include <cstdio>
#include <new>

#include "harness/output_error.h"

// The failures every program reports alike, once it has handled its own: a
// file it could not write and memory that ran out end the run with one line
// on standard error and status 1. `memoryFor` says what the memory was for.
template <typename Run>
int withFailuresReported(const char* programName, const char* memoryFor, Run run) {
    try {
        return run();
    } catch (const OutputError& error) {
        std::fprintf(stderr, "%s: %s\n", programName, error.what());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory for %s\n", programName, memoryFor);
    }
    return 1;
}
