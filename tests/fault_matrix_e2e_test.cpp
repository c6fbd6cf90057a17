// The real omp-speedup under bad conditions: a run that dies half-way and
// OpenMP settings a user may have in force; a disk that fills and a directory
// it may not write are staged in fault_matrix_posix_e2e_test.cpp. Each must end
// in whole rows and an honest exit status.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "benchmarks/sweep.h"
#include "tests/support/csv_lines.h"
#include "tests/support/omp_speedup_process.h"
#include "tests/support/result_file_checks.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/subprocess.h"

namespace {

using namespace std::chrono_literals;

// Waits until a file has more than a header but is not yet complete, then
// kills the run outright, as a power cut or `kill -9` would.
void killWhileFilling(Subprocess& run, const std::filesystem::path& file) {
    const auto deadline = std::chrono::steady_clock::now() + 2min;
    while (std::chrono::steady_clock::now() < deadline && run.running()) {
        const std::size_t lines = lineCount(file);
        if (lines >= 3 && lines < 81) break;
        std::this_thread::sleep_for(200us);
    }
    run.killOutright();
}

// The previous run is a small sweep's: its vector file of two lines is
// replaced before the killed run's has three.
TEST(KilledRun, DuringTheVectorSweepLeavesWholeRowsAndThePreviousPiFile) {
    ScratchDirectory scratch;
    ASSERT_EQ(runSmallSweepIn(scratch.path()).exitStatus, 0);
    const std::string previousPi = readFile(scratch / "out_pi.csv");
    std::filesystem::remove(scratch / "out_environment.txt");

    Subprocess run(ProcessSpec{OMP_SPEEDUP_EXE, {}, scratch.path(), {}, {}});
    killWhileFilling(run, scratch / "out_vector.csv");
    const ProcessOutcome outcome = run.wait(30s);
    ASSERT_TRUE(outcome.killedOutright) << "the run ended before it could be killed";

    const std::size_t vectorLines = lineCount(scratch / "out_vector.csv");
    EXPECT_GE(vectorLines, 3u);
    EXPECT_LT(vectorLines, 81u);
    expectWholeRows(scratch / "out_vector.csv", 6);
    EXPECT_EQ(readFile(scratch / "out_pi.csv"), previousPi);
    // The run's conditions went on record, whole, before its first measurement.
    const auto environment = readLines(scratch / "out_environment.txt");
    ASSERT_GE(environment.size(), 3u);
    EXPECT_EQ(environment[environment.size() - 3], "runs: 5");
    EXPECT_EQ(environment[environment.size() - 2], "precision: +-15%");
    EXPECT_EQ(environment.back().rfind("max runs: ", 0), 0u) << environment.back();
}

TEST(KilledRun, DuringThePiSweepLeavesTheVectorFileCompleteAndWholePiRows) {
    ScratchDirectory scratch;
    Subprocess run(ProcessSpec{OMP_SPEEDUP_EXE, {}, scratch.path(), {}, {}});
    killWhileFilling(run, scratch / "out_pi.csv");
    const ProcessOutcome outcome = run.wait(30s);
    ASSERT_TRUE(outcome.killedOutright) << "the run ended before it could be killed";

    EXPECT_EQ(lineCount(scratch / "out_vector.csv"), 81u);
    const std::size_t piLines = lineCount(scratch / "out_pi.csv");
    EXPECT_GE(piLines, 3u);
    EXPECT_LT(piLines, 81u);
    expectWholeRowsInAllFiles(scratch.path());
    // Each row is filed before its console line is printed, and that line is
    // out before the next row is measured: the kill may fall between the row
    // and its line, but no earlier row is without one.
    const std::size_t nbRows = piLines - 1;
    const std::size_t nbConsoleLines = splitLines(outcome.out).size();
    EXPECT_LE(nbConsoleLines, nbRows);
    EXPECT_GE(nbConsoleLines, nbRows - 1);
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
    expectFixedStudyRuns(scratch / "out_runs.csv", fixedStudyMaxRuns);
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
