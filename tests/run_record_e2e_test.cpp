// What stands behind the figures: the granted team sizes, the environment
// block, out_environment.txt and out_runs.csv, from runs of the real
// executable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "harness/process_restart.h"
#include "benchmarks/sweep.h"
#include "harness/median.h"
#include "tests/support/csv_lines.h"
#include "tests/support/omp_speedup_process.h"
#include "tests/support/result_file_checks.h"
#include "tests/support/scratch_directory.h"

namespace {

struct RunRow {
    std::string benchmark;
    int size;
    int nbThreads;
    int run;
    double seconds;
    int grantedThreads;
    std::string runId;
    double processorSeconds;  // -1 where the system does not keep it
};

std::vector<RunRow> readRunRows(const std::filesystem::path& file) {
    const auto lines = readLines(file);
    std::vector<RunRow> rows;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto f = splitFields(lines[i]);
        if (f.size() != 9) throw std::runtime_error("bad runs row: " + lines[i]);
        rows.push_back({f[0], std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3]), std::stod(f[4]),
                        std::stoi(f[5]), f[6], std::stod(f[8])});
    }
    return rows;
}

struct Fact {
    std::string name;  // empty when the line is not "name: value"
    std::string value;
};

// Names are lowercase words; values hold no control characters.
std::vector<Fact> readFacts(const std::filesystem::path& file) {
    static const std::regex form("([a-z][a-z0-9]*(?: [a-z0-9]+)*): ([^\\x00-\\x1f\\x7f]*)");
    std::vector<Fact> facts;
    std::smatch match;
    for (const std::string& line : readLines(file)) {
        if (std::regex_match(line, match, form)) {
            facts.push_back({match[1], match[2]});
        } else {
            facts.push_back({"", line});
        }
    }
    return facts;
}

std::vector<std::string> valuesNamed(const std::vector<Fact>& facts, const std::string& name) {
    std::vector<std::string> values;
    for (const Fact& fact : facts)
        if (fact.name == name) values.push_back(fact.value);
    return values;
}

std::string utcNow() {
    const std::time_t now = std::time(nullptr);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&now));
    return text;
}

class RunRecord : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch = new ScratchDirectory;
        startedBefore = utcNow();
        outcome = new ProcessOutcome(
            runOmpSpeedupIn(scratch->path(), {},
                            {{"OMP_PROC_BIND", "true"},
                             {"OMP_WAIT_POLICY", "active"},
                             // Five hours west: a local time would miss the window.
                             {"TZ", "EST5EDT"},
                             {"OMP_SPEEDUP_TEST_NOTE", "two\nlines\tof \x1b[1mnote"}}));
        endedAfter = utcNow();
    }
    static void TearDownTestSuite() {
        delete outcome;
        delete scratch;
    }
    static ScratchDirectory* scratch;
    static ProcessOutcome* outcome;
    static std::string startedBefore;
    static std::string endedAfter;
};

ScratchDirectory* RunRecord::scratch = nullptr;
ProcessOutcome* RunRecord::outcome = nullptr;
std::string RunRecord::startedBefore;
std::string RunRecord::endedAfter;

TEST_F(RunRecord, RunsFileHoldsEveryTimedIntervalInSweepOrder) {
    ASSERT_EQ(outcome->exitStatus, 0);
    const auto lines = readLines(scratch->path() / "out_runs.csv");
    ASSERT_GT(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "benchmark,size,nbThreads,run,seconds,grantedThreads,runId,involuntarySwitches,"
              "processorSeconds");
    expectFixedStudyRuns(scratch->path() / "out_runs.csv", fixedStudyMaxRuns);
    for (const RunRow& row : readRunRows(scratch->path() / "out_runs.csv")) {
        EXPECT_GT(row.seconds, 0.0);
        EXPECT_TRUE(row.processorSeconds == -1 || row.processorSeconds >= 0)
            << row.processorSeconds;
        // Team 1 is the serial loop.
        EXPECT_EQ(row.grantedThreads, row.nbThreads);
    }
}

// The median of all of a cell's recorded runs is that row's executionTime, and
// the median of all the serial runs over it is the row's speedUp.
TEST_F(RunRecord, EachRowIsTheMedianOfAllItsRecordedRuns) {
    std::map<std::tuple<std::string, int, int>, std::vector<double>> seconds;
    for (const RunRow& run : readRunRows(scratch->path() / "out_runs.csv"))
        seconds[{run.benchmark, run.size, run.nbThreads}].push_back(run.seconds);
    auto medianOf = [&seconds](const std::string& benchmark, int size, int nbThreads) {
        const std::vector<double> runs = seconds[{benchmark, size, nbThreads}];
        EXPECT_GE(runs.size(), 5u);
        return median(runs);
    };
    for (const auto& [benchmark, file] :
         {std::pair<std::string, const char*>{"vector", "out_vector.csv"}, {"pi", "out_pi.csv"}}) {
        const auto rows = readResultRows(scratch->path() / file);
        ASSERT_EQ(rows.size(), 80u);
        for (const ResultRow& row : rows) {
            SCOPED_TRACE(benchmark + " " + std::to_string(row.size) + " x " +
                         std::to_string(row.nbThreads));
            const double median = medianOf(benchmark, row.size, row.nbThreads);
            EXPECT_NEAR(row.executionTime, static_cast<float>(median), 1.01e-6);
            const double speedUp = medianOf(benchmark, row.size, 1) / median;
            EXPECT_NEAR(row.speedUp, static_cast<float>(speedUp), 1e-5 * speedUp + 1e-6);
        }
    }
}

TEST_F(RunRecord, EnvironmentBlockNamesTheVariablesInForce) {
    const auto block = environmentBlock(outcome->err);
    auto has = [&block](const std::string& text) {
        return std::any_of(block.begin(), block.end(), [&text](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    };
    EXPECT_TRUE(has("processors available: ")) << outcome->err;
    EXPECT_TRUE(has("OpenMP: ")) << outcome->err;
    EXPECT_TRUE(has("OMP_PROC_BIND=true")) << outcome->err;
    EXPECT_TRUE(has("OMP_WAIT_POLICY=active")) << outcome->err;
    EXPECT_TRUE(has("compiler: ")) << outcome->err;
    EXPECT_TRUE(has("build: ")) << outcome->err;
    EXPECT_FALSE(has("hint: OMP_PROC_BIND")) << outcome->err;
    EXPECT_EQ(messages(outcome->err), std::vector<std::string>{});
}

TEST_F(RunRecord, EnvironmentFileHoldsTheConditionsTheBlockShows) {
    ASSERT_EQ(outcome->exitStatus, 0);
    const std::vector<Fact> facts = readFacts(scratch->path() / "out_environment.txt");
    for (const Fact& fact : facts) EXPECT_NE(fact.name, "") << "not name: value: " << fact.value;
    for (const char* name :
         {"start time", "processors available", "processor model", "openmp version", "openmp date",
          "openmp runtime", "binding", "compiler", "build type", "build flags"}) {
        EXPECT_EQ(valuesNamed(facts, name).size(), 1u) << name;
    }
    auto only = [&facts](const char* name) {
        const auto values = valuesNamed(facts, name);
        return values.empty() ? std::string("(missing)") : values.front();
    };

    const auto block = environmentBlock(outcome->err);
    auto inBlock = [&block](const std::string& line) {
        return std::find(block.begin(), block.end(), line) != block.end();
    };
    EXPECT_TRUE(inBlock("processors available: " + only("processors available"))) << outcome->err;
    EXPECT_GE(std::atoi(only("processors available").c_str()), 1);
    EXPECT_TRUE(inBlock("OpenMP: " + only("openmp version") + " (_OPENMP " + only("openmp date") +
                        "), runtime " + only("openmp runtime")))
        << outcome->err;
    EXPECT_TRUE(inBlock("compiler: " + only("compiler"))) << outcome->err;
    EXPECT_TRUE(inBlock("build: " + only("build type") + ", flags: " + only("build flags")))
        << outcome->err;

    // Every OMP_* variable in force, on one line even when its value is not.
    const auto variables = valuesNamed(facts, "omp variable");
    for (const char* variable : {"OMP_PROC_BIND=true", "OMP_WAIT_POLICY=active",
                                 "OMP_SPEEDUP_TEST_NOTE=two?lines?of ?[1mnote"}) {
        EXPECT_NE(std::find(variables.begin(), variables.end(), variable), variables.end())
            << variable;
        EXPECT_TRUE(inBlock(variable)) << variable;
    }
    // OMP_PROC_BIND=true binds threads by a policy the runtime picks: libgomp
    // reports true, LLVM's runtime spread.
    const std::string binding = only("binding");
    EXPECT_TRUE(binding == "true" || binding == "primary" || binding == "close" ||
                binding == "spread")
        << binding;

    const std::string start = only("start time");
    EXPECT_TRUE(std::regex_match(start, std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ")))
        << start;
    EXPECT_LE(startedBefore, start);
    EXPECT_LE(start, endedAfter);
    EXPECT_NE(only("processor model"), "");
}

// The environment file and every row of the runs file name the same run, one
// of its own: another run in another directory names another (a sweep's: the
// identifier is drawn by the code both programs share).
TEST_F(RunRecord, EveryFileOfTheRunNamesTheSameRun) {
    ASSERT_EQ(outcome->exitStatus, 0);
    const auto ids = valuesNamed(readFacts(scratch->path() / "out_environment.txt"), "run id");
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_TRUE(std::regex_match(ids[0], std::regex("[0-9a-f]{16}"))) << ids[0];
    for (const RunRow& run : readRunRows(scratch->path() / "out_runs.csv"))
        ASSERT_EQ(run.runId, ids[0]) << run.benchmark << " " << run.size << " " << run.nbThreads;

    ScratchDirectory other;
    ASSERT_EQ(runSmallSweepIn(other.path()).exitStatus, 0);
    const auto otherIds = valuesNamed(readFacts(other / "out_environment.txt"), "run id");
    ASSERT_EQ(otherIds.size(), 1u);
    EXPECT_NE(otherIds[0], ids[0]);
}

// Each cache level its own line, or one line saying the system did not tell.
TEST_F(RunRecord, EnvironmentFileDescribesEachCacheOrSaysItCannot) {
    const std::vector<Fact> facts = readFacts(scratch->path() / "out_environment.txt");
    const std::regex name("cache l[1-9][0-9]*[di]?");
    const std::regex value(
        "([1-9][0-9]* KiB|size unknown), (private|shared by [0-9][0-9,-]*|sharing unknown)");
    std::vector<std::string> levels;
    for (const Fact& fact : facts) {
        if (!std::regex_match(fact.name, name)) continue;
        levels.push_back(fact.name);
        EXPECT_TRUE(std::regex_match(fact.value, value)) << fact.name << ": " << fact.value;
    }
    const auto unknown = valuesNamed(facts, "cache");
    if (levels.empty()) {
        EXPECT_EQ(unknown, std::vector<std::string>{"unknown"});
    } else {
        EXPECT_TRUE(unknown.empty());
        EXPECT_EQ(std::set<std::string>(levels.begin(), levels.end()).size(), levels.size())
            << "a level twice";
    }
}

// The block is the one omp-speedup prints, before its first measurement: a
// small sweep shows it as well as the whole study.
TEST(RunEnvironment, ShowsWhoseBindingItIs) {
    if (*defaultBindingUnavailableReason() != '\0' || allowedProcessors().size() < 2)
        GTEST_SKIP() << "threads are not bound by default here";
    ScratchDirectory scratch;
    ProcessSpec spec = smallSweepIn(scratch.path());
    spec.unsetEnvironment = {"OMP_PROC_BIND", "OMP_PLACES", "GOMP_CPU_AFFINITY", "KMP_AFFINITY"};
    const ProcessOutcome outcome = runProcess(spec, std::chrono::minutes(2));
    ASSERT_EQ(outcome.exitStatus, 0);
    const std::vector<std::string> block = environmentBlock(outcome.err);
    EXPECT_NE(std::find(block.begin(), block.end(),
                        "binding choice: ours (OMP_PROC_BIND=true by default)"),
              block.end())
        << outcome.err;
    EXPECT_EQ(outcome.err.find("hint:"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out.find("environment"), std::string::npos) << "the block belongs on stderr";
}

struct BindingCase {
    const char* procBind;  // nullptr: OMP_PROC_BIND unset
    const char* expectedBinding;
    const char* expectedChoice;
};

void PrintTo(const BindingCase& c, std::ostream* out) {
    *out << (c.procBind ? c.procBind : "unset");
}

class RecordedBinding : public ::testing::TestWithParam<BindingCase> {};

// The binding recorded is the one the runtime applies to the first team. It
// is on record before the first measurement, by the code omp-speedup shares
// with the sweep: a small sweep records it as the whole study does.
TEST_P(RecordedBinding, IsTheOneTheRuntimeApplies) {
    if (!GetParam().procBind && (*defaultBindingUnavailableReason() != '\0' ||
                                 allowedProcessors().size() < 2))
        GTEST_SKIP() << "threads are not bound by default here";
    ScratchDirectory scratch;
    ProcessSpec spec = smallSweepIn(scratch.path());
    // Places set without a binding would make the runtime bind.
    spec.unsetEnvironment.push_back("OMP_PLACES");
    if (GetParam().procBind) {
        spec.setEnvironment.push_back({"OMP_PROC_BIND", GetParam().procBind});
    } else {
        spec.unsetEnvironment.push_back("OMP_PROC_BIND");
    }
    const ProcessOutcome outcome = runProcess(spec, std::chrono::minutes(2));
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    const auto facts = readFacts(scratch / "out_environment.txt");
    // The default, OMP_PROC_BIND=true, binds by a policy the runtime picks:
    // libgomp reports true, LLVM's runtime spread.
    const std::vector<std::string> binding = valuesNamed(facts, "binding");
    ASSERT_EQ(binding.size(), 1u);
    if (GetParam().procBind)
        EXPECT_EQ(binding[0], GetParam().expectedBinding);
    else
        EXPECT_TRUE(binding[0] == "true" || binding[0] == "spread") << binding[0];
    EXPECT_EQ(valuesNamed(facts, "binding choice"),
              std::vector<std::string>{GetParam().expectedChoice});
}

INSTANTIATE_TEST_SUITE_P(OmpSpeedup, RecordedBinding,
                         ::testing::Values(
                             BindingCase{nullptr, "true", "ours (OMP_PROC_BIND=true by default)"},
                             BindingCase{"false", "false", "the user's (OMP_PROC_BIND=false)"},
                             BindingCase{"close", "close", "the user's (OMP_PROC_BIND=close)"},
                             BindingCase{"spread,close", "spread",
                                         "the user's (OMP_PROC_BIND=spread,close)"},
                             BindingCase{"master", "primary", "the user's (OMP_PROC_BIND=master)"}),
                         [](const auto& info) {
                             std::string name = info.param.procBind ? info.param.procBind : "unset";
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// A runtime capped at three threads forms smaller teams than asked for: the
// rows still carry the requested sizes, and each benchmark warns once for
// every team size it could not get.
TEST(GrantedTeams, ACappedRuntimeKeepsTheRequestedSizesAndWarns) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome = runOmpSpeedupIn(scratch.path(), {}, {{"OMP_THREAD_LIMIT", "3"}});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    for (const char* file : {"out_vector.csv", "out_pi.csv"}) {
        const auto rows = readResultRows(scratch / file);
        ASSERT_EQ(rows.size(), 80u) << file;
        for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].nbThreads, 2 + int(i % 8));
    }
    std::vector<std::string> expected;
    for (const char* benchmark : {"vector", "pi"})
        for (int nbThreads = 4; nbThreads <= 9; ++nbThreads)
            expected.push_back(std::string("omp-speedup: warning: ") + benchmark +
                               " asked for teams of " + std::to_string(nbThreads) +
                               " threads, the runtime granted 3 (first at size 100000)");
    EXPECT_EQ(programMessages(outcome.err), expected);
    for (const RunRow& run : readRunRows(scratch / "out_runs.csv"))
        EXPECT_EQ(run.grantedThreads, std::min(run.nbThreads, 3));
}

}  // namespace
