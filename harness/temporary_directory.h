#pragma once

#include <filesystem>
#include <string>

// A fresh directory of our own under the system's temporary directory,
// removed with everything in it when the object goes away.
class TemporaryDirectory {
public:
    // Throws std::runtime_error when no directory can be made.
    explicit TemporaryDirectory(const std::string& prefix);
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return root; }

private:
    std::filesystem::path root;
};
