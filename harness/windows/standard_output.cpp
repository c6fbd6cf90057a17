#include "harness/standard_output.h"

#include <io.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

// The C runtime leaves a stream without a handle when the process was started
// without one (-2), or when it was closed (-1).
int standardOutputError() {
    const std::intptr_t handle = _get_osfhandle(_fileno(stdout));
    return handle == -1 || handle == -2 ? EBADF : 0;
}
