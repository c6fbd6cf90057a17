#include "harness/whole_file.h"

#include <system_error>
#include <utility>

#include "harness/new_file.h"
#include "harness/output_error.h"
#include "harness/printable_text.h"
#include "harness/run_identity.h"

namespace {

[[noreturn]] void cannotWrite(const std::filesystem::path& file, const std::string& reason) {
    throw OutputError("cannot write " + escapedControls(file.string()) + ": " + reason);
}

// What stands at the name, or its link's target, when it is neither absent
// nor a regular file; null otherwise. A link to a file, or to nothing, is
// replaced by the rename and left alone.
const char* notAFile(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::file_type type = fs::symlink_status(file, error).type();
    if (type == fs::file_type::symlink) type = fs::status(file, error).type();
    switch (type) {
        case fs::file_type::character:
            return "a character device";
        case fs::file_type::block:
            return "a block device";
        case fs::file_type::fifo:
            return "a named pipe";
        case fs::file_type::socket:
            return "a socket";
        case fs::file_type::unknown:
            return "an entry of unknown kind";
        default:
            return nullptr;
    }
}

}  // namespace

WholeFile::WholeFile(std::filesystem::path name)
    : file(std::move(name)), staged(file.string() + "." + runIdentifier() + ".partial") {
    std::error_code error;
    if (std::filesystem::is_directory(file, error)) cannotWrite(file, "it is a directory");
    // The rename would put a regular file in the place of a device, a pipe or
    // a terminal (/dev/stdout, /dev/null), which root may replace.
    if (const char* kind = notAFile(file)) cannotWrite(file, std::string(kind) + ", not a file");
    // A trial of the very file write() will make, removed at once.
    const std::string problem = writeNewFile(staged, "");
    if (!problem.empty())
        cannotWrite(file, problem == "exists" ? "a file of this run is in the way" : problem);
    std::filesystem::remove(staged, error);
}

void WholeFile::write(const std::string& content) const {
    std::string problem = writeNewFile(staged, content);
    if (!problem.empty()) {
        cannotWrite(file, problem == "exists" ? "a file of this run is in the way" : problem);
    }
    // A rename replaces a link of the file's name, and never writes through it.
    std::error_code error;
    std::filesystem::rename(staged, file, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(staged, ignored);
        cannotWrite(file, error.message());
    }
}
