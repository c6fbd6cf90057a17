#include "harness/temporary_directory.h"

#include <cstdio>
#include <random>
#include <stdexcept>
#include <system_error>

#include "harness/input_files.h"

TemporaryDirectory::TemporaryDirectory(const std::string& prefix) {
    const std::filesystem::path parent = temporaryParent();
    std::random_device entropy;
    // Creating the directory fails when the name is taken, so nobody else's
    // directory (or a link planted in its place) is ever used; and it is
    // private from the start, so nobody can put anything into it meanwhile.
    std::string problem;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(entropy()));
        const std::filesystem::path candidate = parent / (prefix + suffix);
        problem = makePrivateDirectory(candidate);
        if (problem.empty()) {
            root = candidate;
            return;
        }
        if (problem != "exists") break;
    }
    throw std::runtime_error("cannot make a directory in " + parent.string() + ": " +
                             (problem == "exists" ? "every name tried is taken" : problem));
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}
