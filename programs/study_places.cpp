#include "programs/study_places.h"

#include <filesystem>
#include <system_error>

#include "harness/output_error.h"
#include "harness/printable_text.h"

void enterOutDirectory(const std::string& outDirectory) {
    if (outDirectory.empty()) return;
    std::error_code error;
    std::filesystem::create_directories(outDirectory, error);
    if (!error) std::filesystem::current_path(outDirectory, error);
    if (error) {
        throw OutputError("cannot use the directory " + escapedControls(outDirectory) + ": " +
                          error.message());
    }
}

std::unique_ptr<WholeFile> jsonFileFor(const SweepCommand& command) {
    if (command.jsonFile.empty()) return nullptr;
    std::error_code error;
    const std::filesystem::path file = std::filesystem::absolute(command.jsonFile, error);
    if (error) {
        throw OutputError("cannot use " + escapedControls(command.jsonFile) + ": " +
                          error.message());
    }
    return std::make_unique<WholeFile>(file);
}
