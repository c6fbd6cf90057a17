#include "harness/result_directory.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "harness/output_error.h"
#include "harness/printable_text.h"
#include "harness/write_access.h"

namespace fs = std::filesystem;

namespace {

// A directory name may hold a line break or an escape sequence; the message
// must stay one line that shows it.
std::string shown(const std::string& text) {
    std::string result;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (isControlByte(byte)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            result += escaped;
        } else {
            result += c;
        }
    }
    return result;
}

[[noreturn]] void refuse(const char* fileName, const std::string& reason) {
    throw OutputError(std::string("cannot open ") + fileName + ": " + reason);
}

// True when the file does not exist yet, so that the run will create it in
// the directory. Links are followed: a link the user made (to /dev/null, say)
// is written through like the file itself.
bool checkResultFile(const char* fileName) {
    std::error_code error;
    if (fs::symlink_status(fileName, error).type() == fs::file_type::not_found) return true;
    if (error) refuse(fileName, error.message());
    const fs::file_status target = fs::status(fileName, error);
    // A link to nothing yet: the open makes its target, or says why it cannot.
    if (target.type() == fs::file_type::not_found) return false;
    if (error) refuse(fileName, error.message());
    if (fs::is_directory(target)) refuse(fileName, std::strerror(EISDIR));
    // Each row opens the file anew: the open of a pipe waits for a reader,
    // who then sees the end of the data at the first close.
    if (target.type() == fs::file_type::fifo) refuse(fileName, "a named pipe, not a file");
    if (target.type() == fs::file_type::socket) refuse(fileName, "a socket, not a file");
    if (const int denied = writeAccessError(fileName)) refuse(fileName, std::strerror(denied));
    return false;
}

std::unique_ptr<DirectoryLock> lockDirectory(const char* programName, const fs::path& directory,
                                             const std::string& directoryName) {
    auto lock = std::make_unique<DirectoryLock>(directory);
    if (lock->outcome() == DirectoryLock::Outcome::inUse)
        throw OutputError("another run is writing its results in " + directoryName);
    if (lock->outcome() == DirectoryLock::Outcome::unavailable) {
        std::fprintf(stderr,
                     "%s: warning: cannot lock %s against a second run (%s); running without\n",
                     programName, directoryName.c_str(), lock->reason().c_str());
    }
    return lock;
}

}  // namespace

std::unique_ptr<DirectoryLock> claimResultDirectory(const char* programName,
                                                    const std::vector<const char*>& fileNames) {
    std::error_code error;
    const fs::path directory = fs::current_path(error);
    // The directory was removed while the process was in it.
    if (error) throw OutputError("cannot use the working directory: " + error.message());
    const std::string directoryName = shown(directory.u8string());

    bool createsFiles = false;
    for (const char* fileName : fileNames)
        if (checkResultFile(fileName)) createsFiles = true;
    if (createsFiles) {
        if (const int denied = writeAccessError(".")) {
            throw OutputError("cannot create files in " + directoryName + ": " +
                              std::strerror(denied));
        }
    }

    return lockDirectory(programName, ".", directoryName);
}

std::unique_ptr<DirectoryLock> claimOtherDirectory(const char* programName,
                                                   const fs::path& directory) {
    std::error_code error;
    const fs::path named = fs::weakly_canonical(directory, error);
    return lockDirectory(programName, directory, shown((error ? directory : named).u8string()));
}
