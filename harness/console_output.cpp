#include "harness/console_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "harness/output_error.h"

void flushConsole() {
    errno = 0;
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return;
    const int error = errno;
    throw OutputError(std::string("cannot write standard output: ") +
                      (error != 0 ? std::strerror(error) : "unknown error"));
}
