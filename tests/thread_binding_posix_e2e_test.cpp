#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "harness/process_restart.h"
#include "tests/support/csv_lines.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/subprocess.h"

namespace {

const std::vector<std::string> bindingVariables{"OMP_PROC_BIND",     "OMP_PLACES",
                                                "GOMP_CPU_AFFINITY", "KMP_AFFINITY",
                                                "KMP_HW_SUBSET",     "OMPSPEEDUP_BINDING"};

// The values of the lines "name: value" of a file.
std::vector<std::string> valuesNamed(const std::filesystem::path& file, const std::string& name) {
    std::vector<std::string> values;
    for (const std::string& line : readLines(file))
        if (line.rfind(name + ": ", 0) == 0) values.push_back(line.substr(name.size() + 2));
    return values;
}

// The recorded variables that bind threads: the rest of the record's variables
// are whatever the environment around the test holds (OMP_SPEEDUP_MAX_RUNS
// under the sanitizers, say).
std::vector<std::string> bindingValues(const std::filesystem::path& file) {
    std::vector<std::string> values;
    for (const std::string& variable : valuesNamed(file, "omp variable"))
        for (const std::string& name : bindingVariables)
            if (variable.rfind(name + "=", 0) == 0) values.push_back(variable);
    return values;
}

// A study of a command at one team of two, its output in seen.txt.
ProcessSpec commandStudy(const std::filesystem::path& directory, const std::string& command) {
    ProcessSpec spec{
        OMP_SPEEDUP_SWEEP_EXE,
        {"--command", command, "--shell", "--threads", "2", "--runs", "1", "--name", "seen"},
        directory,
        {},
        bindingVariables};
    return spec;
}

bool boundByDefaultHere() {
    return *defaultBindingUnavailableReason() == '\0' && allowedProcessors().size() >= 2 &&
           std::filesystem::exists("/proc/self/exe");
}

// Started from a shell with no binding variable, as a new user starts it.
TEST(ThreadBinding, APlainEnvironmentRunsBoundAndSaysItIsOurs) {
    if (!boundByDefaultHere()) GTEST_SKIP() << "threads are not bound by default here";
    ScratchDirectory scratch;
    ProcessSpec spec{OMP_SPEEDUP_SWEEP_EXE,
                     {"--benchmark", "pi", "--sizes", "1000", "--threads", "2", "--runs", "1"},
                     scratch.path(),
                     {},
                     bindingVariables};
    const ProcessOutcome outcome = runProcess(spec, std::chrono::minutes(1));
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    const auto record = scratch / "out_environment.txt";
    // OMP_PROC_BIND=true binds by a policy the runtime picks: libgomp reports
    // true, LLVM's runtime spread.
    const std::vector<std::string> binding = valuesNamed(record, "binding");
    ASSERT_EQ(binding.size(), 1u);
    EXPECT_NE(binding[0], "false");
    EXPECT_EQ(valuesNamed(record, "binding choice"),
              std::vector<std::string>{"ours (OMP_PROC_BIND=true by default)"});
    EXPECT_EQ(bindingValues(record), std::vector<std::string>{"OMP_PROC_BIND=true"});
    EXPECT_EQ(outcome.err.find("warning"), std::string::npos) << outcome.err;
}

// The variable that says the default is in force also says the restart was
// made: a process that finds it starts no other, whatever it binds.
TEST(ThreadBinding, TheGuardStopsASecondRestart) {
    ScratchDirectory scratch;
    ProcessSpec spec{OMP_SPEEDUP_SWEEP_EXE,
                     {"--benchmark", "pi", "--sizes", "1000", "--threads", "2", "--runs", "1"},
                     scratch.path(),
                     {},
                     bindingVariables};
    spec.setEnvironment = {{"OMPSPEEDUP_BINDING", "default"}};
    const ProcessOutcome outcome = runProcess(spec, std::chrono::minutes(1));
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    const auto record = scratch / "out_environment.txt";
    EXPECT_EQ(valuesNamed(record, "binding"), std::vector<std::string>{"false"});
    EXPECT_EQ(valuesNamed(record, "binding choice"),
              std::vector<std::string>{
                  "none: not started with the default binding; threads left unbound"});
}

struct UserBinding {
    const char* name;
    const char* value;
    const char* expectedBinding;
};

void PrintTo(const UserBinding& c, std::ostream* out) { *out << c.name; }

class KeptBinding : public ::testing::TestWithParam<UserBinding> {};

// Whatever the user set is theirs: kept as it is, recorded as theirs, and
// every runtime's variable is on record.
TEST_P(KeptBinding, IsRecordedAsTheUsers) {
    ScratchDirectory scratch;
    ProcessSpec spec{OMP_SPEEDUP_SWEEP_EXE,
                     {"--benchmark", "pi", "--sizes", "1000", "--threads", "2", "--runs", "1"},
                     scratch.path(),
                     {},
                     bindingVariables};
    spec.setEnvironment = {{GetParam().name, GetParam().value}};
    const ProcessOutcome outcome = runProcess(spec, std::chrono::minutes(1));
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    const auto record = scratch / "out_environment.txt";
    const std::string variable = std::string(GetParam().name) + "=" + GetParam().value;
    // What the runtime makes of a variable that is not OMP_PROC_BIND is its
    // own (LLVM's runtime honours KMP_AFFINITY, libgomp ignores it); false
    // is false in every runtime.
    if (GetParam().expectedBinding != nullptr)
        EXPECT_EQ(valuesNamed(record, "binding"),
                  std::vector<std::string>{GetParam().expectedBinding});
    else
        EXPECT_EQ(valuesNamed(record, "binding").size(), 1u);
    EXPECT_EQ(valuesNamed(record, "binding choice"),
              std::vector<std::string>{"the user's (" + variable + ")"});
    EXPECT_EQ(bindingValues(record), std::vector<std::string>{variable});
}

INSTANTIATE_TEST_SUITE_P(ThreadBinding, KeptBinding,
                         ::testing::Values(UserBinding{"OMP_PROC_BIND", "false", "false"},
                                           UserBinding{"OMP_PLACES", "cores", nullptr},
                                           UserBinding{"GOMP_CPU_AFFINITY", "0", nullptr},
                                           UserBinding{"KMP_AFFINITY", "compact", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// A command's processes get the binding of the study that starts them.
TEST(ThreadBinding, ACommandSeesTheDefault) {
    if (!boundByDefaultHere()) GTEST_SKIP() << "threads are not bound by default here";
    ScratchDirectory scratch;
    ProcessSpec spec = commandStudy(scratch.path(), "echo OMP_PROC_BIND=$OMP_PROC_BIND");
    spec.arguments.insert(spec.arguments.end(), {"--command-output", "seen.txt"});
    const ProcessOutcome outcome = runProcess(spec, std::chrono::minutes(1));
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    // The serial runs and the team's, each after a warm-up.
    EXPECT_EQ(readLines(scratch / "seen.txt"), std::vector<std::string>(4, "OMP_PROC_BIND=true"));
    EXPECT_EQ(valuesNamed(scratch / "out_environment.txt", "binding choice"),
              std::vector<std::string>{"ours (OMP_PROC_BIND=true by default)"});
}

// Under a launcher that allows one processor (taskset -c 0, mpirun
// --bind-to core) the team is not pinned there by us: threads stay where the
// launcher put them, the record and the environment block say why.
TEST(ThreadBinding, OneAllowedProcessorLeavesThreadsUnboundAndSaysSo) {
    if (allowedProcessors().empty() || !std::filesystem::exists("/usr/bin/taskset"))
        GTEST_SKIP() << "no taskset here";
    const std::string processor = std::to_string(allowedProcessors().front());
    ScratchDirectory scratch;
    ProcessSpec spec{"/usr/bin/taskset",
                     {"-c", processor, OMP_SPEEDUP_SWEEP_EXE, "--benchmark", "pi", "--sizes",
                      "1000", "--threads", "2", "--runs", "1"},
                     scratch.path(),
                     {},
                     bindingVariables};
    const ProcessOutcome outcome = runProcess(spec, std::chrono::minutes(1));
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    const std::string why = "the process may run on processor " + processor +
                            " only (its affinity mask, set by whoever started it), which its "
                            "teams share; threads left unbound";
    EXPECT_EQ(valuesNamed(scratch / "out_environment.txt", "binding"),
              std::vector<std::string>{"false"});
    EXPECT_EQ(valuesNamed(scratch / "out_environment.txt", "binding choice"),
              std::vector<std::string>{"none: " + why});
    EXPECT_NE(outcome.err.find("\n  binding choice: none: " + why + "\n"), std::string::npos)
        << outcome.err;
}

struct TeamMisuse {
    const char* name;
    const char* value;
    const char* messageStart;
};

void PrintTo(const TeamMisuse& c, std::ostream* out) { *out << c.name; }

class RefusedTeam : public ::testing::TestWithParam<TeamMisuse> {};

// A runtime told to form smaller teams than asked would leave rows naming
// teams that never ran: the study refuses before it writes anything.
TEST_P(RefusedTeam, IsMisuseBeforeAnythingIsWritten) {
    ScratchDirectory scratch;
    ProcessSpec spec = commandStudy(scratch.path(), "true");
    spec.setEnvironment = {{GetParam().name, GetParam().value}};
    const ProcessOutcome outcome = runProcess(spec, std::chrono::minutes(1));
    EXPECT_EQ(outcome.exitStatus, 2) << outcome.err;
    EXPECT_EQ(outcome.err.rfind(std::string("omp-speedup-sweep: ") + GetParam().messageStart, 0),
              0u)
        << outcome.err;
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

INSTANTIATE_TEST_SUITE_P(
    ThreadBinding, RefusedTeam,
    ::testing::Values(
        TeamMisuse{"OMP_THREAD_LIMIT", "1",
                   "OMP_THREAD_LIMIT=1 lets the command form teams of 1 thread at most, fewer "
                   "than the 2 asked"},
        TeamMisuse{"OMP_DYNAMIC", "true", "OMP_DYNAMIC=true lets the command's runtime"}),
    [](const auto& info) { return std::string(info.param.name); });

// A narrow affinity mask lets the team form on fewer processors: named on
// standard error and on record, and the study goes on.
TEST(ThreadBinding, ANarrowMaskAroundACommandIsNamed) {
    if (allowedProcessors().empty() || !std::filesystem::exists("/usr/bin/taskset"))
        GTEST_SKIP() << "no taskset here";
    const std::string processor = std::to_string(allowedProcessors().front());
    ScratchDirectory scratch;
    ProcessSpec spec = commandStudy(scratch.path(), "true");
    spec.arguments.insert(spec.arguments.begin(), {"-c", processor, spec.program});
    spec.program = "/usr/bin/taskset";
    const ProcessOutcome outcome = runProcess(spec, std::chrono::minutes(1));
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    const std::string limit =
        "affinity mask: processor " + processor + " only, for a team of 2 threads";
    EXPECT_EQ(valuesNamed(scratch / "out_environment.txt", "team limit"),
              std::vector<std::string>{limit});
    EXPECT_NE(outcome.err.find("  team limit: " + limit), std::string::npos) << outcome.err;
}

// What measured a command is the command's own build, which we cannot know.
TEST(ThreadBinding, ACommandsBuildIsUnknown) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome =
        runProcess(commandStudy(scratch.path(), "true"), std::chrono::minutes(1));
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    const auto record = scratch / "out_environment.txt";
    for (const char* name : {"compiler", "build type", "build flags", "build of seen"})
        EXPECT_EQ(valuesNamed(record, name),
                  std::vector<std::string>{"unknown (the command's own)"})
            << name;
}

}  // namespace
