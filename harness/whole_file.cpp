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

}  // namespace

WholeFile::WholeFile(std::filesystem::path name)
    : file(std::move(name)), staged(file.string() + "." + runIdentifier() + ".partial") {
    std::error_code error;
    if (std::filesystem::is_directory(file, error)) cannotWrite(file, "it is a directory");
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
