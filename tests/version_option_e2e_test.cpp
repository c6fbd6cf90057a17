// The real programs asked for their version: one line on standard output,
// nothing else done; beside other arguments --version is a misuse.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/csv_lines.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/subprocess.h"

namespace {

// The name does two jobs: it is the word the program must print before its version, and the source
// of the test's own name.
struct VersionCase {
    const char* name;
    const char* program;
    // The rows put --version first and last, beside options and beside plain words, so the refusal
    // cannot hang on its position.
    std::vector<std::string> besideOthers;  // --version where it is refused
};

void PrintTo(const VersionCase& c, std::ostream* out) { *out << c.name; }

class VersionOption : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionOption, AloneItPrintsTheProgramAndItsVersion) {
    const VersionCase& c = GetParam();
    ScratchDirectory scratch;
    const ProcessOutcome outcome = runProcess(
        ProcessSpec{c.program, {"--version"}, scratch.path(), {}, {}}, std::chrono::minutes(1));
    // The exit status means something only when the process ended by itself, so the test stops
    // here otherwise.
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    // Comparing with a list of one element also refuses any extra line of output.
    EXPECT_EQ(splitLines(outcome.out),
              std::vector<std::string>{std::string(c.name) + " " + OMP_SPEEDUP_VERSION});
    // Nothing measured, nothing written.
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

TEST_P(VersionOption, BesideOtherArgumentsItIsAMisuse) {
    const VersionCase& c = GetParam();
    ScratchDirectory scratch;
    const ProcessOutcome outcome = runProcess(
        ProcessSpec{c.program, c.besideOthers, scratch.path(), {}, {}}, std::chrono::minutes(1));
    ASSERT_TRUE(outcome.exited);
    // Status 2 marks the misuse. The message goes to standard error alone and need only mention
    // --version, so its wording is free to differ between programs.
    EXPECT_EQ(outcome.exitStatus, 2) << outcome.out;
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find("--version"), std::string::npos) << outcome.err;
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

INSTANTIATE_TEST_SUITE_P(
    EveryProgramWithOptions, VersionOption,
    ::testing::Values(
        VersionCase{"omp-speedup-sweep", OMP_SPEEDUP_SWEEP_EXE, {"--runs", "1", "--version"}},
        VersionCase{"omp-speedup-limits", OMP_SPEEDUP_LIMITS_EXE, {"--version", "--threads", "2"}},
        VersionCase{"omp-speedup-report", OMP_SPEEDUP_REPORT_EXE, {"--version", "results"}},
        VersionCase{"omp-demos", OMP_DEMOS_EXE, {"helloTeam", "--version"}},
        VersionCase{
            "omp-speedup-kernel-bench", OMP_SPEEDUP_KERNEL_BENCH_EXE, {"--version", "--verbose"}}),
    [](const ::testing::TestParamInfo<VersionCase>& info) {
        // GoogleTest names may not hold dashes, so omp-demos becomes ompdemos. Names must still
        // differ once their dashes are gone.
        std::string name;
        for (const char* c = info.param.name; *c != '\0'; ++c)
            if (*c != '-') name += *c;
        return name;
    });

}  // namespace
