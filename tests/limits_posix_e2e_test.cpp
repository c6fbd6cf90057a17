// omp-speedup-limits stopped by Ctrl-C.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/csv_lines.h"
#include "tests/support/omp_speedup_process.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/subprocess.h"

namespace {

namespace fs = std::filesystem;

// Counts finished or unfinished fork/join loop rows while the probe may still be writing. A file
// not yet created counts as zero, which lets the caller start polling at once.
std::size_t forkJoinRowsIn(const fs::path& file) {
    if (!fs::exists(file)) return 0;
    std::size_t nbRows = 0;
    for (const auto& line : readLines(file))
        if (line.rfind("forkJoinLoop,", 0) == 0) ++nbRows;
    return nbRows;
}

// As the sweep does: the row being measured is finished, the file holds
// whole rows, one line says where it stopped, status 130.
TEST(OmpSpeedupLimits, CtrlCStopsAfterWholeRows) {
    ScratchDirectory scratch;
    // A LAST of 64 asks for teams 1 to 64, which leaves plenty of fork/join rows to come when the
    // first one appears.
    Subprocess probe(
        ProcessSpec{OMP_SPEEDUP_LIMITS_EXE, {"--threads", "64"}, scratch.path(), {}, {}});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // Waits for the first row, so that the signal lands in the middle of the measurements. The
    // other two conditions end the loop if the probe exits early or two minutes pass.
    while (forkJoinRowsIn(scratch / "out_limits.csv") < 1 && probe.running() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(probe.running()) << "the probe ended before it could be interrupted";
    probe.kill(SIGINT);
    const ProcessOutcome outcome = probe.wait(std::chrono::minutes(2));
    // The process must end by exiting, not by dying of the signal, so SIGINT has to be handled.
    ASSERT_TRUE(outcome.exited) << "ended by signal " << outcome.signal;
    // 130 is the shell convention of 128 plus the signal number, 2 for SIGINT.
    EXPECT_EQ(outcome.exitStatus, 130);
    const auto messages = programMessages(outcome.err);
    ASSERT_EQ(messages.size(), 1u) << outcome.err;
    EXPECT_TRUE(std::regex_match(
        messages[0],
        std::regex("omp-speedup-limits: interrupted: out_limits.csv holds whole rows up to "
                   "forkJoinLoop with [0-9]+ threads?")))
        << messages[0];
    const auto lines = readLines(scratch / "out_limits.csv");
    // The header and at least the row that ended the polling.
    ASSERT_GE(lines.size(), 2u);
    for (const auto& line : lines) EXPECT_EQ(splitFields(line).size(), 8u) << line;
    // Stopped within the first fork/join measurement: 64 teams measured, and
    // more, had it gone on.
    EXPECT_LT(forkJoinRowsIn(scratch / "out_limits.csv"), 64u);
    // The file must end inside the first block, in agreement with the row named in the message.
    EXPECT_EQ(lines.back().rfind("forkJoinLoop,", 0), 0u) << lines.back();
}

}  // namespace
