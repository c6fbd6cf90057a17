/*
 * Table-driven checks of two sets of pure decisions: whose thread binding a process runs with, and
 * whether the surroundings of a command let it form the team asked for. Environment, allowed
 * processors, restart failure and quota are passed in as plain values, so no process is started
 * and the results don't depend on the machine. Each table row goes through one parameterised test
 * that compares the wording produced, which makes the texts themselves part of what is pinned
 * down. A separate test covers which environment variables count as OpenMP ones.
 */
#include "harness/thread_binding.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "programs/command_team.h"

namespace {

// Inputs of one binding decision and the exact text it must give. An empty restartFailure or
// unavailableReason means that there was none.
struct ChoiceCase {
    const char* name;
    std::vector<std::string> environment;
    std::vector<int> allowed;
    std::string restartFailure;
    std::string unavailableReason;
    std::string expected;  // bindingChoiceText
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

class BindingChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(BindingChoice, NamesWhoseBindingItIs) {
    const ChoiceCase& c = GetParam();
    // The choice and its text are checked in one go: a wrong decision and a changed wording both
    // fail here.
    EXPECT_EQ(bindingChoiceText(
                  bindingChoiceOf(c.environment, c.allowed, c.restartFailure, c.unavailableReason)),
              c.expected);
}

const std::vector<int> twoProcessors{0, 1};
const std::string oneProcessorText =
    "none: the process may run on processor 1 only (its affinity mask, set by whoever started "
    "it), which its teams share; threads left unbound";

// The rows fix which input wins when several apply. A user's variable outranks a platform without
// binding, and a restart failure outranks the pair of guard and OMP_PROC_BIND=true. That pair
// still reads as ours when only processor 1 is allowed. Several user variables are listed in a
// fixed order, not that of the environment: KMP_HW_SUBSET comes first in its row but second in the
// text. The names become test name suffixes, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    ThreadBinding, BindingChoice,
    ::testing::Values(
        ChoiceCase{"RestartedWithTheDefault",
                   {"PATH=/bin", "OMPSPEEDUP_BINDING=default", "OMP_PROC_BIND=true"},
                   twoProcessors,
                   "",
                   "",
                   "ours (OMP_PROC_BIND=true by default)"},
        ChoiceCase{"UserProcBind",
                   {"OMP_PROC_BIND=false"},
                   twoProcessors,
                   "",
                   "",
                   "the user's (OMP_PROC_BIND=false)"},
        ChoiceCase{"UserPlacesOnly",
                   {"OMP_PLACES=cores"},
                   twoProcessors,
                   "",
                   "",
                   "the user's (OMP_PLACES=cores)"},
        ChoiceCase{"UserGompAffinity",
                   {"GOMP_CPU_AFFINITY=0 1"},
                   twoProcessors,
                   "",
                   "",
                   "the user's (GOMP_CPU_AFFINITY=0 1)"},
        ChoiceCase{"UserKmpAffinityEvenEmpty",
                   {"KMP_AFFINITY="},
                   twoProcessors,
                   "",
                   "",
                   "the user's (KMP_AFFINITY=)"},
        ChoiceCase{"UserKmpHwSubset",
                   {"KMP_HW_SUBSET=1s", "KMP_AFFINITY=compact"},
                   twoProcessors,
                   "",
                   "",
                   "the user's (KMP_AFFINITY=compact KMP_HW_SUBSET=1s)"},
        // A child of a bound study that sets places of its own: its places are the user's.
        ChoiceCase{"GuardWithTheUsersBinding",
                   {"OMPSPEEDUP_BINDING=default", "OMP_PROC_BIND=close"},
                   twoProcessors,
                   "",
                   "",
                   "the user's (OMP_PROC_BIND=close)"},
        ChoiceCase{"GuardAloneIsNoRestart",
                   {"OMPSPEEDUP_BINDING=default"},
                   twoProcessors,
                   "",
                   "",
                   "none: not started with the default binding; threads left unbound"},
        ChoiceCase{"OneProcessor", {}, {1}, "", "", oneProcessorText},
        ChoiceCase{"OneProcessorRestartedBeforeTheMaskNarrowed",
                   {"OMPSPEEDUP_BINDING=default", "OMP_PROC_BIND=true"},
                   {1},
                   "",
                   "",
                   "ours (OMP_PROC_BIND=true by default)"},
        ChoiceCase{"RestartFailed",
                   {"OMPSPEEDUP_BINDING=default", "OMP_PROC_BIND=true"},
                   twoProcessors,
                   "/proc/self/exe: No such file or directory",
                   "",
                   "none: cannot start again with OMP_PROC_BIND=true: /proc/self/exe: No such "
                   "file or directory; threads left unbound"},
        ChoiceCase{"PlatformWithoutBinding",
                   {},
                   twoProcessors,
                   "",
                   "no pinning here",
                   "none: no pinning here; threads left unbound"},
        ChoiceCase{"PlatformWithoutBindingKeepsTheUsersVariables",
                   {"OMP_PROC_BIND=true"},
                   twoProcessors,
                   "",
                   "no pinning here",
                   "the user's (OMP_PROC_BIND=true)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ThreadBinding, RecordsTheVariablesOfEveryRuntime) {
    for (const char* variable : {"OMP_PLACES=cores", "GOMP_CPU_AFFINITY=0-3",
                                 "KMP_AFFINITY=compact", "KMP_HW_SUBSET=2c", "GOMP_SPINCOUNT=0"})
        EXPECT_TRUE(isOpenmpVariable(variable)) << variable;
    // Near misses: OMPSPEEDUP_BINDING starts with OMP but lacks the underscore, and XOMP_PLACES
    // holds a known name, but not at its start.
    for (const char* variable : {"OMPSPEEDUP_BINDING=default", "PATH=/bin", "XOMP_PLACES=x"})
        EXPECT_FALSE(isOpenmpVariable(variable)) << variable;
}

// The conditions are, in order, the OMP_THREAD_LIMIT text, the OMP_DYNAMIC text, the allowed
// processors and the processor quota, where 0 stands for no quota.
struct TeamCase {
    const char* name;
    CommandTeamConditions conditions;
    int largestTeam;
    std::string misuse;               // "" when none; otherwise its start
    std::vector<std::string> limits;  // the start of each
};

void PrintTo(const TeamCase& c, std::ostream* out) { *out << c.name; }

class CommandTeam : public ::testing::TestWithParam<TeamCase> {};

TEST_P(CommandTeam, RefusesWhatHidesTheTeamAndNamesWhatNarrowsIt) {
    const TeamCase& c = GetParam();
    const std::string misuse = commandTeamMisuse(c.conditions, c.largestTeam);
    // An empty expectation needs its own branch: as a prefix it would match every message, and an
    // unwanted refusal would pass.
    if (c.misuse.empty()) {
        EXPECT_EQ(misuse, "");
    } else {
        // Only the start is compared. substr stops at the end of a shorter message, so that one
        // fails the comparison instead of throwing.
        EXPECT_EQ(misuse.substr(0, c.misuse.size()), c.misuse) << misuse;
    }
    const std::vector<std::string> limits = commandTeamLimits(c.conditions, c.largestTeam);
    // Must be an ASSERT: with more limits than expected, the loop below would index past the end
    // of c.limits.
    ASSERT_EQ(limits.size(), c.limits.size());
    for (std::size_t i = 0; i < limits.size(); ++i)
        EXPECT_EQ(limits[i].substr(0, c.limits[i].size()), c.limits[i]) << limits[i];
}

// Limits count only when strictly below the team: a thread limit of 4 for 4 threads, or a quota of
// 2 for 2, gives nothing. With a team of 3, two processors and a quota of 1.5 are both too few,
// and the mask is named before the quota. An empty processor list names no mask limit, and a
// thread limit that is not a number refuses nothing.
INSTANTIATE_TEST_SUITE_P(
    ThreadBinding, CommandTeam,
    ::testing::Values(
        TeamCase{"Unlimited", {"", "", {0, 1}, 0}, 2, "", {}},
        TeamCase{"ThreadLimitBelowTheTeam",
                 {"1", "", {0, 1}, 0},
                 2,
                 "OMP_THREAD_LIMIT=1 lets the command form teams of 1 thread at most",
                 {}},
        TeamCase{"ThreadLimitAtTheTeam", {"4", "", {0, 1, 2, 3}, 0}, 4, "", {}},
        TeamCase{"ThreadLimitNotANumber", {"many", "", {0, 1}, 0}, 2, "", {}},
        TeamCase{"DynamicTrueAnyCase", {"", " TRUE", {0, 1}, 0}, 2, "OMP_DYNAMIC= TRUE lets", {}},
        TeamCase{"DynamicFalse", {"", "false", {0, 1}, 0}, 2, "", {}},
        TeamCase{"NarrowMask",
                 {"", "", {3}, 0},
                 2,
                 "",
                 {"affinity mask: processor 3 only, for a team of 2 threads"}},
        TeamCase{"MaskAsWideAsTheTeam", {"", "", {0, 1}, 0}, 2, "", {}},
        TeamCase{"QuotaAndMask",
                 {"", "", {0, 1}, 1.5},
                 3,
                 "",
                 {"affinity mask: processors 0,1 only", "processor quota (cgroup cpu.max): 1.5 "}},
        TeamCase{"QuotaAtTheTeam", {"", "", {}, 2}, 2, "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
