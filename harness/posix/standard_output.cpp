/*
 * Checks the open mode of standard output without writing anything; 0 means it is writable.
 */
#include "harness/standard_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

int standardOutputError() {
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (flags < 0) return errno;
    return (flags & O_ACCMODE) == O_RDONLY ? EBADF : 0;
}
