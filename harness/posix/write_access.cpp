#include "harness/write_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

// AT_EACCESS asks for the effective user, the one the writes will be made as;
// root may write where the mode bits say no, except on a read-only mount.
// Search permission as well for a directory: entries are made through it.
int writeAccessError(const char* path) {
    struct stat entry {};
    if (stat(path, &entry) != 0) return errno;
    const int mode = S_ISDIR(entry.st_mode) ? W_OK | X_OK : W_OK;
    return faccessat(AT_FDCWD, path, mode, AT_EACCESS) == 0 ? 0 : errno;
}
