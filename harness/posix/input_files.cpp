/*
 * Opens regular files for reading, refusing anything else with a problem worded for the user, and
 * chooses and makes directories for temporary files.
 */
#include "harness/input_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a plain file";
}

}  // namespace

OpenedInput openInputFile(const std::filesystem::path& file) {
    OpenedInput opened;
    // Without O_NONBLOCK, opening a FIFO would wait for a writer that may never come.
    const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat link {};
        // lstat does not follow links, so its success after ENOENT means the name exists but its
        // target does not; missing is then left unset.
        if (error == ENOENT && lstat(file.c_str(), &link) == 0) {
            opened.problem = "cannot open: a link to nothing";
        } else {
            opened.missing = error == ENOENT;
            opened.problem = std::string("cannot open: ") + std::strerror(error);
        }
        return opened;
    }
    struct stat info {};
    // The open descriptor is examined, not the path, so the answer holds for the very file that
    // will be read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = errno;
        // info starts zeroed, so a mode of 0 means that fstat failed and errno has the reason.
        opened.problem = S_ISREG(info.st_mode) || info.st_mode == 0
                             ? std::string("cannot read: ") + std::strerror(error)
                             : std::string(kindOf(info.st_mode)) +
                                   ", not a regular file: only regular files are read";
        close(fd);
        return opened;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success the stream owns fd, and closing the stream closes it; only a failed fdopen leaves
    // it to be closed here.
    opened.fp = fdopen(fd, "rb");
    if (opened.fp == nullptr) {
        opened.problem = std::string("cannot read: ") + std::strerror(errno);
        close(fd);
    }
    return opened;
}

std::string makePrivateDirectory(const std::filesystem::path& directory) {
    // mkdir tests and creates in one step, so a name already taken is never reused.
    if (mkdir(directory.c_str(), 0700) == 0) return "";
    return errno == EEXIST ? "exists" : std::strerror(errno);
}

std::filesystem::path temporaryParent() {
    // An empty TMPDIR is as good as none.
    const char* set = std::getenv("TMPDIR");
    return set != nullptr && *set != '\0' ? set : "/tmp";
}
