#pragma once

#include <filesystem>
#include <string>

// A lock on a directory that two runs writing result files there cannot both
// hold. It is taken at once or not at all, never waited for, and it goes with
// the process: a run that is killed leaves no lock behind.
class DirectoryLock {
public:
    enum class Outcome {
        held,         // this process holds the lock until the object goes away
        inUse,        // another process holds it
        unavailable,  // the file system or the system cannot lock here: reason() says why
    };

    explicit DirectoryLock(const std::filesystem::path& directory);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    Outcome outcome() const { return result; }
    const std::string& reason() const { return why; }

private:
    Outcome result = Outcome::unavailable;
    std::string why;
    void* handle = nullptr;  // the platform's hold on what is locked
};
