#include "programs/study_places.h"

#include <filesystem>
#include <system_error>

#include "harness/output_error.h"
#include "harness/printable_text.h"

void enterOutDirectory(const std::string& outDirectory) {
    if (outDirectory.empty()) return;
    std::error_code error;
    // What stands in the way, in its own words: the system only says "File
    // exists" of a file or of a link to nothing.
    const std::filesystem::file_status link = std::filesystem::symlink_status(outDirectory, error);
    const std::filesystem::file_status target = std::filesystem::status(outDirectory, error);
    std::string inTheWay;
    if (std::filesystem::is_symlink(link) && !std::filesystem::exists(target)) {
        std::error_code unread;
        inTheWay = "a link to " +
                   escapedControls(std::filesystem::read_symlink(outDirectory, unread).string()) +
                   ", which does not exist";
    } else if (std::filesystem::exists(target) && !std::filesystem::is_directory(target)) {
        inTheWay = "it is not a directory";
    }
    if (!inTheWay.empty())
        throw OutputError("cannot use the directory " + escapedControls(outDirectory) + ": " +
                          inTheWay);
    error.clear();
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
