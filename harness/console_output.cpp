/*
 * Pushes buffered standard output to the system and turns a failure into an OutputError with the
 * system's reason.
 */
#include "harness/console_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "harness/output_error.h"
#include "harness/standard_output.h"

namespace {

[[noreturn]] void failConsole(int error) {
    throw OutputError(std::string("cannot write standard output: ") +
                      (error != 0 ? std::strerror(error) : "unknown error"));
}

}  // namespace

void flushConsole() {
    errno = 0;
    // The stream's error flag also reveals a write that failed before this flush.
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return;
    failConsole(errno);
}

void checkConsoleAtStart() {
    if (const int error = standardOutputError()) failConsole(error);
}
