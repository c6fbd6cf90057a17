// Faults only POSIX lets a test stage for the real omp-speedup: a disk that
// fills in the middle of the run, a file size limit, and entries and
// directories it may not write. Permissions are judged as an unprivileged
// user: root writes where the mode bits say no.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/csv_lines.h"
#include "tests/support/omp_speedup_process.h"
#include "tests/support/result_file_checks.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/subprocess.h"

namespace {

// A tmpfs of a few pages mounted over a directory, for as long as it lives.
class TinyFileSystem {
public:
    explicit TinyFileSystem(const std::filesystem::path& directory)
        : target(directory.string()),
          mounted(mount("tmpfs", target.c_str(), "tmpfs", 0, "size=16k") == 0),
          error(mounted ? 0 : errno) {}
    ~TinyFileSystem() {
        if (mounted) umount2(target.c_str(), MNT_DETACH);
    }
    TinyFileSystem(const TinyFileSystem&) = delete;
    TinyFileSystem& operator=(const TinyFileSystem&) = delete;

    const std::string target;
    const bool mounted;
    const int error;
};

// A small tmpfs fills up in the middle of the run; only root can mount one.
TEST(FullDisk, ATinyFileSystemStopsTheRunWithWholeRowsOnly) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    ScratchDirectory scratch;
    TinyFileSystem tiny(scratch.path());
    if (!tiny.mounted) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(tiny.error);
    const ProcessOutcome outcome = runOmpSpeedupIn(scratch.path());
    expectWholeRowsInAllFiles(scratch.path());

    ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    EXPECT_EQ(outcome.exitStatus, 1);
    const auto lines = messages(outcome.err);
    ASSERT_EQ(lines.size(), 1u) << outcome.err;
    EXPECT_EQ(lines[0].rfind("omp-speedup: cannot write out_", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(".csv: No space left on device"), std::string::npos) << lines[0];
}

ProcessOutcome runUnprivilegedIn(const std::filesystem::path& directory) {
    ProcessSpec spec{OMP_SPEEDUP_EXE, {}, directory, {}, {}};
    spec.withoutPrivileges = true;
    return runProcess(spec, std::chrono::minutes(2));
}

namespace fs = std::filesystem;

// Every entry of a directory with its content ("" for what is not a regular file).
std::map<std::string, std::string> contentsOf(const fs::path& directory) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(directory))
        contents[entry.path().filename().string()] =
            entry.is_regular_file() ? readFile(entry.path()) : std::string();
    return contents;
}

TEST(UnwritableDirectory, IsReportedByNameBeforeAnythingIsMeasured) {
    ScratchDirectory scratch;
    fs::permissions(scratch.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    const ProcessOutcome outcome = runUnprivilegedIn(scratch.path());
    ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.err, "omp-speedup: cannot create files in " +
                               fs::canonical(scratch.path()).string() + ": " +
                               std::strerror(EACCES) + "\n");
    EXPECT_EQ(outcome.out, "");
}

// The working directory removed while the shell that starts the run is in it.
TEST(RemovedDirectory, IsReportedBeforeAnythingElse) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome = runProcess(ProcessSpec{
        "/bin/sh",
        {"-c",
         std::string("mkdir gone && cd gone && rmdir \"$PWD\" && exec '") + OMP_SPEEDUP_EXE + "'"},
        scratch.path(),
        {},
        {}});
    ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.err, std::string("omp-speedup: cannot use the working directory: ") +
                               std::strerror(ENOENT) + "\n");
    EXPECT_EQ(outcome.out, "");
}

// ulimit -f: the row that crosses the limit is cut back, the run stops with
// one line, and no signal ends it half-way through a row.
TEST(FileSizeLimit, StopsTheRunWithOneLineAndWholeRows) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome =
        runProcess(ProcessSpec{"/bin/sh",
                               {"-c", std::string("ulimit -f 4 && exec '") + OMP_SPEEDUP_EXE + "'"},
                               scratch.path(),
                               {},
                               {}});
    ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    EXPECT_EQ(outcome.exitStatus, 1);
    const auto lines = messages(outcome.err);
    ASSERT_EQ(lines.size(), 1u) << outcome.err;
    EXPECT_EQ(lines[0].rfind("omp-speedup: cannot write out_", 0), 0u) << lines[0];
    const std::string reason = std::string(": ") + std::strerror(EFBIG);
    EXPECT_EQ(lines[0].substr(lines[0].size() - std::min(lines[0].size(), reason.size())), reason);
    expectWholeRowsInAllFiles(scratch.path());
}

// `omp-speedup >&-`: known at the start, so the previous results stay as
// they were, and no result file takes the closed descriptor's place.
TEST(ClosedStandardOutput, IsReportedBeforeAnyFileIsWritten) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome =
        runProcess(ProcessSpec{"/bin/sh",
                               {"-c", std::string("exec '") + OMP_SPEEDUP_EXE + "' >&-"},
                               scratch.path(),
                               {},
                               {}});
    ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.err, std::string("omp-speedup: cannot write standard output: ") +
                               std::strerror(EBADF) + "\n");
    EXPECT_TRUE(contentsOf(scratch.path()).empty());
}

struct BlockedEntry {
    const char* description;
    const char* fileName;
    std::function<void(const fs::path&)> make;  // puts the entry in the way
    std::string reason;
};

void PrintTo(const BlockedEntry& c, std::ostream* out) { *out << c.description; }

class EntryInTheWay : public ::testing::TestWithParam<BlockedEntry> {};

// What stands in a result file's place is found at the start, with every file
// of the previous run as it was: nothing is measured for a run that would
// fail, and the previous results are not half replaced. The previous run is a
// small sweep's, which leaves the same four files.
TEST_P(EntryInTheWay, IsReportedBeforeAnyFileIsTouched) {
    const BlockedEntry& c = GetParam();
    ScratchDirectory scratch;
    ASSERT_EQ(runSmallSweepIn(scratch.path()).exitStatus, 0);
    fs::remove(scratch / c.fileName);
    c.make(scratch / c.fileName);
    // Writable for the unprivileged user, so that only the entry is in the way.
    fs::permissions(scratch.path(), fs::perms::all);
    const fs::perms readWriteForAll = fs::perms::owner_read | fs::perms::owner_write |
                                      fs::perms::group_read | fs::perms::group_write |
                                      fs::perms::others_read | fs::perms::others_write;
    for (const auto& entry : fs::directory_iterator(scratch.path()))
        if (entry.is_regular_file() && entry.path().filename() != c.fileName)
            fs::permissions(entry.path(), readWriteForAll);
    const auto before = contentsOf(scratch.path());

    const ProcessOutcome outcome = runUnprivilegedIn(scratch.path());
    ASSERT_FALSE(outcome.timedOut);
    ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.err,
              "omp-speedup: cannot open " + std::string(c.fileName) + ": " + c.reason + "\n");
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(contentsOf(scratch.path()), before);
}

// Open to everyone, so that only its kind is in the way.
void makeFifo(const fs::path& file) {
    ASSERT_EQ(mkfifo(file.c_str(), 0666), 0);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write | fs::perms::others_read |
                              fs::perms::others_write);
}

void makeReadOnlyFile(const fs::path& file) {
    const std::string previous =
        "nbThreads,nbPas,executionTime,speedUp,efficacity,realEfficacity,pi\n";
    std::FILE* fp = std::fopen(file.c_str(), "w");
    ASSERT_NE(fp, nullptr);
    std::fputs(previous.c_str(), fp);
    std::fclose(fp);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

void makeLinkToADirectory(const fs::path& file) {
    fs::create_directory(file.parent_path() / "elsewhere");
    fs::create_directory_symlink("elsewhere", file);
}

INSTANTIATE_TEST_SUITE_P(
    OmpSpeedup, EntryInTheWay,
    ::testing::Values(
        // Opened for writing, a pipe would wait for a reader, for ever.
        BlockedEntry{"PiFileIsANamedPipe", "out_pi.csv", makeFifo, "a named pipe, not a file"},
        BlockedEntry{"RunsFileIsANamedPipe", "out_runs.csv", makeFifo, "a named pipe, not a file"},
        BlockedEntry{"PiFileIsReadOnly", "out_pi.csv", makeReadOnlyFile, std::strerror(EACCES)},
        BlockedEntry{"VectorFileLinksToADirectory", "out_vector.csv", makeLinkToADirectory,
                     std::strerror(EISDIR)}),
    [](const auto& info) { return std::string(info.param.description); });

}  // namespace
