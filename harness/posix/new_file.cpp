/*
 * Creates a file that must not exist yet and writes the whole content to it. The result is empty
 * on success, "exists" when the name is taken, or else the system's reason; a failed write or
 * close removes the partial file.
 */
#include "harness/new_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string writeNewFile(const std::filesystem::path& file, const std::string& content) {
    const int fd =
        open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return errno == EEXIST ? "exists" : std::strerror(errno);
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t written = write(fd, content.data() + done, content.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // Saved before close and unlink can change errno; a write of zero bytes sets none, so
            // EIO stands in.
            const int error = written < 0 ? errno : EIO;
            close(fd);
            unlink(file.c_str());
            return std::strerror(error);
        }
        done += static_cast<std::size_t>(written);
    }
    if (close(fd) != 0) {
        const int error = errno;
        unlink(file.c_str());
        return std::strerror(error);
    }
    return "";
}
