#include "harness/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

// The directory itself is locked, so that no file is made for the lock and
// nothing is left when the run ends or is killed; only read access is needed.
// flock, not fcntl: closing some other descriptor of the process cannot drop it.
DirectoryLock::DirectoryLock(const std::filesystem::path& directory) {
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        result = error == EWOULDBLOCK ? Outcome::inUse : Outcome::unavailable;
        why = std::strerror(error);
        return;
    }
    result = Outcome::held;
    handle = reinterpret_cast<void*>(static_cast<std::intptr_t>(fd));
}

DirectoryLock::~DirectoryLock() {
    if (result == Outcome::held) close(static_cast<int>(reinterpret_cast<std::intptr_t>(handle)));
}
