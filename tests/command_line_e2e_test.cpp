// Every program's command line, run for real in an empty directory: -h and
// --help print the help, --version alone prints the program and its version,
// and misuse (an unknown option, a missing value, a value where none is
// taken, --version beside other arguments) is one line naming it above the
// help, status 2, and nothing measured or written.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/csv_lines.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/subprocess.h"

namespace {

struct ProgramCase {
    const char* name;
    const char* program;
    // An option that takes a value, given without one; empty: the program
    // has none.
    std::string valuedOption;
    // --opt=value read as the option and its value: the value refused.
    std::vector<std::string> withEqualsSign;
    std::string withEqualsSignProblem;
};

void PrintTo(const ProgramCase& c, std::ostream* out) { *out << c.name; }

// Open MPI leaves memory behind in components it has unloaded by the end,
// where no suppression can name them: under AddressSanitizer the rank
// study's memory errors are still caught, its leaks are not looked for.
std::vector<std::pair<std::string, std::string>> environmentFor(const ProgramCase& c) {
    if (OMP_SPEEDUP_ADDRESS_SANITIZER && std::string(c.name) == "omp-speedup-mpi")
        return {{"ASAN_OPTIONS", "detect_leaks=0"}};
    return {};
}

ProcessOutcome runIn(const ScratchDirectory& scratch, const ProgramCase& c,
                     const std::vector<std::string>& arguments) {
    return runProcess(ProcessSpec{c.program, arguments, scratch.path(), environmentFor(c), {}},
                      std::chrono::minutes(1));
}

class EveryProgram : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(EveryProgram, AnswersHelpAlikeAndRunsNothing) {
    const ProgramCase& c = GetParam();
    for (const char* help : {"-h", "--help"}) {
        SCOPED_TRACE(help);
        ScratchDirectory scratch;
        const ProcessOutcome outcome = runIn(scratch, c, {help});
        ASSERT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.out.rfind(std::string("usage: "), 0), 0u) << outcome.out;
        EXPECT_NE(outcome.out.find("\n  -h, --help "), std::string::npos) << outcome.out;
        EXPECT_NE(outcome.out.find("\n  --version "), std::string::npos) << outcome.out;
        EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
    }
}

TEST_P(EveryProgram, AloneVersionPrintsTheProgramAndItsVersion) {
    const ProgramCase& c = GetParam();
    ScratchDirectory scratch;
    const ProcessOutcome outcome = runIn(scratch, c, {"--version"});
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(splitLines(outcome.out),
              std::vector<std::string>{std::string(c.name) + " " + OMP_SPEEDUP_VERSION});
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

TEST_P(EveryProgram, RefusesMisuseAlikeAboveItsHelp) {
    const ProgramCase& c = GetParam();
    struct Misuse {
        std::vector<std::string> arguments;
        std::string problem;
    };
    std::vector<Misuse> misuses{
        {{"--no-such-option", "x"}, "unknown option \"--no-such-option\""},
        {{"--no\tsuch=x"}, "unknown option \"--no\\tsuch\""},
        {{"results", "--version"}, "--version takes no other arguments"},
        {{"--version=1"}, "--version takes no value"},
        {c.withEqualsSign, c.withEqualsSignProblem},
    };
    if (!c.valuedOption.empty())
        misuses.push_back({{c.valuedOption}, c.valuedOption + " needs a value"});
    for (const Misuse& misuse : misuses) {
        SCOPED_TRACE(misuse.problem);
        ScratchDirectory scratch;
        const ProcessOutcome outcome = runIn(scratch, c, misuse.arguments);
        ASSERT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.exitStatus, 2) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        const auto lines = splitLines(outcome.err);
        ASSERT_GE(lines.size(), 2u) << outcome.err;
        EXPECT_EQ(lines[0], std::string(c.name) + ": " + misuse.problem);
        EXPECT_EQ(lines[1].rfind("usage: ", 0), 0u) << lines[1];
        EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
    }
}

std::vector<ProgramCase> everyProgram() {
    std::vector<ProgramCase> programs{
        {"omp-speedup-sweep",
         OMP_SPEEDUP_SWEEP_EXE,
         "--runs",
         {"--runs=0"},
         "--runs: count 0 is below 1"},
        {"omp-speedup-limits",
         OMP_SPEEDUP_LIMITS_EXE,
         "--threads",
         {"--threads=9:2"},
         "--threads: the first team, 9, is past the last, 2"},
        {"omp-speedup-report",
         OMP_SPEEDUP_REPORT_EXE,
         "--time-limit",
         {"--time-limit=0.5"},
         "--time-limit: expected a number of seconds from 1 to 604800, found \"0.5\""},
        {"omp-demos", OMP_DEMOS_EXE, "", {"--list=all"}, "--list takes no value"},
        {"omp-speedup-kernel-bench",
         OMP_SPEEDUP_KERNEL_BENCH_EXE,
         "",
         {"--help=all"},
         "--help takes no value"},
        {"omp-speedup-coverage",
         OMP_SPEEDUP_COVERAGE_EXE,
         "",
         {"--help=all"},
         "--help takes no value"},
    };
#ifdef OMP_SPEEDUP_MPI_EXE
    // Started without mpirun: a world of one rank, which parses as the root
    // of any world does.
    programs.push_back({"omp-speedup-mpi",
                        OMP_SPEEDUP_MPI_EXE,
                        "--runs",
                        {"--append=yes"},
                        "--append takes no value"});
#endif
    return programs;
}

INSTANTIATE_TEST_SUITE_P(CommandLine, EveryProgram, ::testing::ValuesIn(everyProgram()),
                         [](const ::testing::TestParamInfo<ProgramCase>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != '\0'; ++c)
                                 if (*c != '-') name += *c;
                             return name;
                         });

}  // namespace
