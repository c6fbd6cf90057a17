/*
 * Settles where a study's files go and refuses names that would make one output overwrite another.
 * The two checks join the output directory to the result names, so with relative paths they belong
 * before enterOutDirectory, which moves the whole process into that directory. claimJsonDirectory
 * belongs after it, because it takes "." for the result directory already held. Wrong choices on
 * the command line raise SweepUsageError; a directory or path the system will not give raises
 * OutputError.
 */
#include "programs/study_places.h"

#include <filesystem>
#include <system_error>

#include "harness/kernel_name.h"
#include "harness/output_error.h"
#include "harness/printable_text.h"
#include "harness/result_directory.h"
#include "harness/result_formats.h"
#include "harness/run_conditions.h"

namespace fs = std::filesystem;

namespace {

// Whether the two names lead to one file, or would once it is made.
bool sameFile(const fs::path& a, const fs::path& b) {
    // Two existing files are compared by identity, which sees through symbolic and hard links that
    // a comparison of names would miss. If either is still to be made, or that comparison fails,
    // the resolved paths decide: "results/../a.csv" and "a.csv" are then equal when results is a
    // plain directory.
    std::error_code error;
    if (fs::exists(a, error) && fs::exists(b, error)) {
        const bool same = fs::equivalent(a, b, error);
        if (!error) return same;
    }
    // Absolute first: a relative name with no part that exists comes back
    // from weakly_canonical as it went in.
    const fs::path first = fs::weakly_canonical(fs::absolute(a, error), error);
    // Names that cannot be resolved count as different, so the callers let them pass.
    if (error) return false;
    const fs::path second = fs::weakly_canonical(fs::absolute(b, error), error);
    return !error && first == second;
}

}  // namespace

// An empty name leaves the working directory alone. Otherwise relative paths used after this call,
// anywhere in the process, start from the new directory.
void enterOutDirectory(const std::string& outDirectory) {
    if (outDirectory.empty()) return;
    std::error_code error;
    // What stands in the way, in its own words: the system only says "File
    // exists" of a file or of a link to nothing.
    const std::filesystem::file_status link = std::filesystem::symlink_status(outDirectory, error);
    // status follows links and symlink_status does not: a link whose target is absent therefore
    // shows as a link in the first and as missing in the second.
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
    // The queries above may have left an error for a directory that is not there yet, which is no
    // failure: it is about to be made.
    error.clear();
    std::filesystem::create_directories(outDirectory, error);
    // Entered only once it exists. Missing parents are made too, an existing directory is no
    // error, and a failure of either step is reported below.
    if (!error) std::filesystem::current_path(outDirectory, error);
    if (error) {
        throw OutputError("cannot use the directory " + escapedControls(outDirectory) + ": " +
                          error.message());
    }
}

// Returns null when no JSON file was asked for, which claimJsonDirectory accepts.
std::unique_ptr<WholeFile> jsonFileFor(const SweepCommand& command) {
    if (command.jsonFile.empty()) return nullptr;
    std::error_code error;
    // A relative name is settled against the working directory of this moment, so a later change
    // of directory does not move the file.
    const std::filesystem::path file = std::filesystem::absolute(command.jsonFile, error);
    if (error) {
        throw OutputError("cannot use " + escapedControls(command.jsonFile) + ": " +
                          error.message());
    }
    return std::make_unique<WholeFile>(file);
}

void checkJsonApartFromResults(const SweepCommand& command) {
    if (command.jsonFile.empty()) return;
    const fs::path directory =
        command.outDirectory.empty() ? fs::path(".") : fs::path(command.outDirectory);
    const char* const resultFiles[] = {environmentFileName,       vectorFileFormat.fileName,
                                       piFileFormat.fileName,     runsFileFormat.fileName,
                                       limitsFileFormat.fileName, mpiVectorFileFormat.fileName,
                                       mpiPiFileFormat.fileName,  mpiRunsFileFormat.fileName};
    // The fixed names are compared whether or not this study writes them, so the JSON file cannot
    // replace results already in the directory either. Kernels and a command add the names made
    // from their own.
    std::vector<std::string> names(std::begin(resultFiles), std::end(resultFiles));
    for (const std::string& kernel : command.kernels) names.push_back(kernelFileName(kernel));
    if (command.command) names.push_back(commandFileName(*command.command));
    for (const std::string& name : names) {
        if (sameFile(command.jsonFile, directory / name)) {
            throw SweepUsageError(
                "--json: " + escapedControls(command.jsonFile) + " is the result file " + name +
                (command.outDirectory.empty() ? std::string(" of the current directory")
                                              : " in " + escapedControls(command.outDirectory)));
        }
    }
}

void checkCommandOutputApart(const SweepCommand& command) {
    if (!command.command || command.command->outputFile.empty()) return;
    const std::string& output = command.command->outputFile;
    // Opening a named pipe for writing waits for a reader, and a command's
    // output in one is not kept: only a file or a device will do.
    std::error_code unknown;
    // status follows links, so a link to a pipe is caught as well, and it opens nothing, so it
    // cannot wait for a reader. A file that does not exist yet has neither type and passes.
    const fs::file_type type = fs::status(output, unknown).type();
    if (type == fs::file_type::fifo || type == fs::file_type::socket)
        throw SweepUsageError("--command-output: " + escapedControls(output) + " is a " +
                              (type == fs::file_type::fifo ? "named pipe" : "socket") +
                              ", not a file");
    const fs::path directory =
        command.outDirectory.empty() ? fs::path(".") : fs::path(command.outDirectory);
    const std::string commandFile = commandFileName(*command.command);
    const std::string resultFiles[] = {environmentFileName,       vectorFileFormat.fileName,
                                       piFileFormat.fileName,     runsFileFormat.fileName,
                                       limitsFileFormat.fileName, mpiVectorFileFormat.fileName,
                                       mpiPiFileFormat.fileName,  mpiRunsFileFormat.fileName,
                                       commandFile};
    for (const std::string& name : resultFiles) {
        if (sameFile(output, directory / name)) {
            throw SweepUsageError(
                "--command-output: " + escapedControls(output) + " is the result file " + name +
                (command.outDirectory.empty() ? std::string(" of the current directory")
                                              : " in " + escapedControls(command.outDirectory)));
        }
    }
    // The loop covers only result files, so the two names the user chose are compared with each
    // other here.
    if (!command.jsonFile.empty() && sameFile(output, command.jsonFile))
        throw SweepUsageError("--command-output: " + escapedControls(output) +
                              " is the --json file");
}

// Null means that no further lock is needed or taken; otherwise the caller holds the returned lock
// for as long as the directory must stay claimed.
std::unique_ptr<DirectoryLock> claimJsonDirectory(const char* programName,
                                                  const WholeFile* jsonFile) {
    if (jsonFile == nullptr) return nullptr;
    // jsonFileFor builds its file from an absolute path, so even a bare file name has a parent
    // directory here.
    const fs::path directory = jsonFile->path().parent_path();
    // flock holds per open file: a second hold on the result directory, even
    // from this process, would be refused.
    std::error_code error;
    // A directory that cannot be compared with the current one is left unclaimed, just as the
    // current one is.
    if (fs::equivalent(directory, ".", error) || error) return nullptr;
    return claimOtherDirectory(programName, directory);
}
