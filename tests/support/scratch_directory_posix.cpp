/*
 * Creates the scratch directory through mkdtemp, which replaces the X's in pattern in place, so
 * pattern then holds the real path.
 */
#include <stdlib.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "tests/support/scratch_directory.h"

ScratchDirectory::ScratchDirectory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "omp-speedup-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    root = pattern;
}
