/*
 * Makes a private directory under the system's temporary path and deletes it with its contents
 * when the object dies. The constructor tries random names until one is created, or throws; the
 * destructor swallows errors.
 */
#include "report/temporary_directory.h"

#include <cstdio>
#include <random>
#include <stdexcept>
#include <system_error>

TemporaryDirectory::TemporaryDirectory(const std::string& prefix) {
    std::error_code error;
    const std::filesystem::path parent = std::filesystem::temp_directory_path(error);
    if (error) throw std::runtime_error("no temporary directory: " + error.message());
    std::random_device entropy;
    // Creating the directory fails when the name is taken, so nobody else's
    // directory (or a link planted in its place) is ever used.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(entropy()));
        const std::filesystem::path candidate = parent / (prefix + suffix);
        if (std::filesystem::create_directory(candidate, error)) {
            root = candidate;
            std::filesystem::permissions(root, std::filesystem::perms::owner_all, error);
            return;
        }
        // A taken name leads to another try. Any other error, such as a parent that can't be
        // written, would meet the next name too, so the loop ends with error still set for the
        // message below.
        if (error && error != std::errc::file_exists) break;
        error.clear();
    }
    throw std::runtime_error("cannot make a directory in " + parent.string() + ": " +
                             (error ? error.message() : std::string("every name tried is taken")));
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}
