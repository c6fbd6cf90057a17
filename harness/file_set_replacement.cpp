/*
 * Moves a set of staged files into place in three stages: look for directories in the way, link
 * the existing files under second names, then rename in order. The vectors kept and wasThere run
 * parallel to files, so index j gives what undoing rename j needs.
 */
#include "harness/file_set_replacement.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

// The link itself is examined, not its target, so a dangling link counts as there. So does a name
// whose status cannot be read, which keeps the rollback from removing it.
bool isThere(const fs::path& file) {
    std::error_code error;
    return fs::symlink_status(file, error).type() != fs::file_type::not_found;
}

void removeAll(const std::vector<fs::path>& files) {
    std::error_code ignored;
    for (const fs::path& file : files)
        if (!file.empty()) fs::remove(file, ignored);
}

// A second name for the file there, in the same directory; empty when none
// was there, or when the file system takes no hard link.
fs::path keptAs(const fs::path& destination, const fs::path& staged) {
    if (!isThere(destination)) return {};
    // Built from the staged name: "a.tmp" gives "a.tmp.kept".
    fs::path kept = staged;
    kept += ".kept";
    std::error_code error;
    fs::create_hard_link(destination, kept, error);
    return error ? fs::path() : kept;
}

}  // namespace

std::string replaceFilesTogether(const std::vector<StagedFile>& files) {
    std::vector<fs::path> staged;
    for (const StagedFile& file : files) staged.push_back(file.staged);
    for (const StagedFile& file : files) {
        std::error_code error;
        if (fs::symlink_status(file.destination, error).type() == fs::file_type::directory) {
            removeAll(staged);
            return "cannot write " + file.destination.string() + ": " +
                   std::make_error_code(std::errc::is_a_directory).message();
        }
    }
    std::vector<fs::path> kept;
    std::vector<bool> wasThere;
    for (const StagedFile& file : files) {
        wasThere.push_back(isThere(file.destination));
        kept.push_back(keptAs(file.destination, file.staged));
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::error_code error;
        fs::rename(files[i].staged, files[i].destination, error);
        if (!error) continue;
        std::error_code ignored;
        for (std::size_t j = 0; j < i; ++j) {
            if (!kept[j].empty()) {
                fs::rename(kept[j], files[j].destination, ignored);
            } else if (!wasThere[j]) {
                // Only a name that was free before is removed. A file that was there but could not
                // be linked keeps its new content, since removing it would leave neither version.
                fs::remove(files[j].destination, ignored);
            }
        }
        removeAll(staged);
        removeAll(kept);
        return "cannot write " + files[i].destination.string() + ": " + error.message();
    }
    removeAll(kept);
    return "";
}
