// The real omp-speedup under bad conditions: a run that dies half-way, a disk
// that fills, a directory it may not write, and OpenMP settings a user may
// have in force. Each must end in whole rows and an honest exit status.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/csv_lines.h"
#include "tests/support/omp_speedup_process.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/subprocess.h"

namespace {

using namespace std::chrono_literals;

std::size_t lineCount(const std::filesystem::path& file) {
    std::error_code missing;
    if (!std::filesystem::exists(file, missing)) return 0;
    return readLines(file).size();
}

// A result file that holds its header and nothing but whole, well-formed rows.
void expectWholeRows(const std::filesystem::path& file, std::size_t nbFields) {
    SCOPED_TRACE(file.filename().string());
    if (!std::filesystem::exists(file)) return;
    const std::string content = readFile(file);
    if (content.empty()) return;
    EXPECT_EQ(content.back(), '\n') << "the file ends in the middle of a line";
    const auto lines = splitLines(content);
    EXPECT_EQ(splitFields(lines[0]).size(), nbFields) << lines[0];
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto fields = splitFields(lines[i]);
        ASSERT_EQ(fields.size(), nbFields) << "line " << i + 1 << ": " << lines[i];
        for (std::size_t f = (file.filename() == "out_runs.csv" ? 1 : 0); f < fields.size(); ++f) {
            char* end = nullptr;
            std::strtod(fields[f].c_str(), &end);
            EXPECT_TRUE(!fields[f].empty() && *end == '\0') << "line " << i + 1 << ": " << lines[i];
        }
    }
}

void expectWholeRowsInAllFiles(const std::filesystem::path& directory) {
    expectWholeRows(directory / "out_vector.csv", 6);
    expectWholeRows(directory / "out_pi.csv", 7);
    expectWholeRows(directory / "out_runs.csv", 6);
}

// Waits until a file has more than a header but is not yet complete, then
// kills the run outright, as a power cut or `kill -9` would.
void killWhileFilling(Subprocess& run, const std::filesystem::path& file) {
    const auto deadline = std::chrono::steady_clock::now() + 2min;
    while (std::chrono::steady_clock::now() < deadline && run.running()) {
        const std::size_t lines = lineCount(file);
        if (lines >= 3 && lines < 81) break;
        std::this_thread::sleep_for(200us);
    }
    run.kill(SIGKILL);
}

TEST(KilledRun, DuringTheVectorSweepLeavesWholeRowsAndThePreviousPiFile) {
    ScratchDirectory scratch;
    ASSERT_EQ(runOmpSpeedupIn(scratch.path()).exitStatus, 0);
    const std::string previousPi = readFile(scratch / "out_pi.csv");

    Subprocess run(ProcessSpec{OMP_SPEEDUP_EXE, {}, scratch.path(), {}, {}});
    killWhileFilling(run, scratch / "out_vector.csv");
    const ProcessOutcome outcome = run.wait(30s);
    ASSERT_EQ(outcome.signal, SIGKILL) << "the run ended before it could be killed";

    const std::size_t vectorLines = lineCount(scratch / "out_vector.csv");
    EXPECT_GE(vectorLines, 3u);
    EXPECT_LT(vectorLines, 81u);
    expectWholeRows(scratch / "out_vector.csv", 6);
    EXPECT_EQ(readFile(scratch / "out_pi.csv"), previousPi);
}

TEST(KilledRun, DuringThePiSweepLeavesTheVectorFileCompleteAndWholePiRows) {
    ScratchDirectory scratch;
    Subprocess run(ProcessSpec{OMP_SPEEDUP_EXE, {}, scratch.path(), {}, {}});
    killWhileFilling(run, scratch / "out_pi.csv");
    const ProcessOutcome outcome = run.wait(30s);
    ASSERT_EQ(outcome.signal, SIGKILL) << "the run ended before it could be killed";

    EXPECT_EQ(lineCount(scratch / "out_vector.csv"), 81u);
    const std::size_t piLines = lineCount(scratch / "out_pi.csv");
    EXPECT_GE(piLines, 3u);
    EXPECT_LT(piLines, 81u);
    expectWholeRowsInAllFiles(scratch.path());
    // Every pi row was printed on the console too, before the next was measured.
    EXPECT_EQ(splitLines(outcome.out).size(), piLines - 1);
}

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
    std::filesystem::permissions(scratch.path(), std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_exec);
    const ProcessOutcome outcome = runOmpSpeedupIn(scratch.path());
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(messages(outcome.err),
              std::vector<std::string>{"omp-speedup: cannot open out_runs.csv: Permission denied"});
}

struct OmpSetting {
    const char* name;
    const char* value;
};

void PrintTo(const OmpSetting& setting, std::ostream* out) {
    *out << setting.name << "=" << setting.value;
}

class UserOmpSetting : public ::testing::TestWithParam<OmpSetting> {};

// Whatever the runtime makes of the setting, the run completes and every row
// names the team size the sweep requested.
TEST_P(UserOmpSetting, RunCompletesWithTheRequestedTeamSizes) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome =
        runOmpSpeedupIn(scratch.path(), {}, {{GetParam().name, GetParam().value}});
    ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    expectWholeRowsInAllFiles(scratch.path());
    for (const char* file : {"out_vector.csv", "out_pi.csv"}) {
        const auto rows = readResultRows(scratch / file);
        ASSERT_EQ(rows.size(), 80u) << file;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].size, 100000 * int(1 + i / 8)) << file << " row " << i + 1;
            EXPECT_EQ(rows[i].nbThreads, 2 + int(i % 8)) << file << " row " << i + 1;
        }
    }
    EXPECT_EQ(lineCount(scratch / "out_runs.csv"), 821u);
    EXPECT_NE(environmentBlock(outcome.err).size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    OmpSpeedup, UserOmpSetting,
    ::testing::Values(OmpSetting{"OMP_THREAD_LIMIT", "1"}, OmpSetting{"OMP_DYNAMIC", "true"},
                      OmpSetting{"OMP_NUM_THREADS", "1"}, OmpSetting{"OMP_WAIT_POLICY", "passive"},
                      OmpSetting{"OMP_PROC_BIND", "close"}),
    [](const auto& info) {
        std::string name = std::string(info.param.name) + "_" + info.param.value;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

}  // namespace
