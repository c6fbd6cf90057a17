// Result-file faults that only POSIX lets a test stage.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "harness/result_files.h"
#include "tests/support/csv_lines.h"
#include "tests/support/scratch_directory.h"

namespace {

// A size limit that lets only part of a row reach the file: the writer must
// cut the file back so that it still ends on the last whole row.
TEST(ResultFilesUnderASizeLimit, ARowThatDoesNotFitLeavesNoHalfRowBehind) {
    ScratchDirectory scratch;
    const std::string v = (scratch / "v.csv").string();
    writeHeaderLine(v.c_str(), vectorFileFormat);
    const auto headerLength = std::filesystem::file_size(v);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    tight.rlim_cur = headerLength + 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    std::string message = "no error";
    try {
        appendVectorRow(v.c_str(), 2, 100000, 0.001f, 1.5f, 0.75f, 0.375f);
    } catch (const OutputError& error) {
        message = error.what();
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, savedHandler);

    EXPECT_EQ(message, "cannot write " + v + ": " + std::strerror(EFBIG));
    EXPECT_EQ(readFile(v), "nbThreads,size,executionTime,speedUp,efficacity,realEfficacity\n");
}

}  // namespace
