// Faults only POSIX lets a test stage for the real omp-speedup: a disk that
// fills in the middle of the run, and a working directory it may not write.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/omp_speedup_process.h"
#include "tests/support/result_file_checks.h"
#include "tests/support/scratch_directory.h"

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

TEST(UnwritableDirectory, AReadOnlyWorkingDirectoryIsReportedByName) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write into a read-only directory";
    ScratchDirectory scratch;
    std::filesystem::permissions(
        scratch.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const ProcessOutcome outcome = runOmpSpeedupIn(scratch.path());
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(messages(outcome.err),
              std::vector<std::string>{
                  "omp-speedup: cannot open out_environment.txt: Permission denied"});
}

}  // namespace
