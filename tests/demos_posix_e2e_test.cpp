// omp-demos asked for a team that the system's own limits rule out: Linux
// states them (kernel.pid_max can be at most 4194304), so the refusal comes
// before any thread is started.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/csv_lines.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/subprocess.h"

namespace {

class ImpossibleDefaultTeam : public ::testing::TestWithParam<const char*> {};

TEST_P(ImpossibleDefaultTeam, IsRefusedInOneLineBeforeAnythingRuns) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome = runProcess(ProcessSpec{OMP_DEMOS_EXE,
                                                          {"helloTeam", "countShared"},
                                                          scratch.path(),
                                                          {{"OMP_NUM_THREADS", GetParam()}},
                                                          {"OMP_THREAD_LIMIT", "OMP_DYNAMIC"}},
                                              std::chrono::minutes(1));
    ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.out, "");
    const auto lines = splitLines(outcome.err);
    ASSERT_EQ(lines.size(), 1u) << outcome.err;
    const std::string expectedStart = std::string(
                                          "omp-demos: OMP_NUM_THREADS asks for a default "
                                          "team of ") +
                                      GetParam() + " threads, more than this system lets a " +
                                      "process have: at most ";
    EXPECT_EQ(lines[0].rfind(expectedStart, 0), 0u) << lines[0];
}

// 100000 crashed libgomp on a stack it sizes by the team; 5000000 is more
// than any Linux allows.
INSTANTIATE_TEST_SUITE_P(OmpDemos, ImpossibleDefaultTeam, ::testing::Values("100000", "5000000"),
                         [](const auto& info) { return std::string("Of") + info.param; });

}  // namespace
