// What stands behind the figures: the granted team sizes, the environment
// block and out_runs.csv, from runs of the real executable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/csv_lines.h"
#include "tests/support/omp_speedup_process.h"
#include "tests/support/scratch_directory.h"

namespace {

struct RunRow {
    std::string benchmark;
    int size;
    int nbThreads;
    int run;
    double seconds;
    int grantedThreads;
};

std::vector<RunRow> readRunRows(const std::filesystem::path& file) {
    const auto lines = readLines(file);
    std::vector<RunRow> rows;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto f = splitFields(lines[i]);
        if (f.size() != 6) throw std::runtime_error("bad runs row: " + lines[i]);
        rows.push_back({f[0], std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3]), std::stod(f[4]),
                        std::stoi(f[5])});
    }
    return rows;
}

class RunRecord : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch = new ScratchDirectory;
        outcome = new ProcessOutcome(runOmpSpeedupIn(
            scratch->path(), {}, {{"OMP_PROC_BIND", "true"}, {"OMP_WAIT_POLICY", "active"}}));
    }
    static void TearDownTestSuite() {
        delete outcome;
        delete scratch;
    }
    static ScratchDirectory* scratch;
    static ProcessOutcome* outcome;
};

ScratchDirectory* RunRecord::scratch = nullptr;
ProcessOutcome* RunRecord::outcome = nullptr;

TEST_F(RunRecord, RunsFileHoldsEveryTimedIntervalInSweepOrder) {
    ASSERT_EQ(outcome->exitStatus, 0);
    const auto lines = readLines(scratch->path() / "out_runs.csv");
    ASSERT_EQ(lines.size(), 901u);
    EXPECT_EQ(lines[0], "benchmark,size,nbThreads,run,seconds,grantedThreads");
    const auto rows = readRunRows(scratch->path() / "out_runs.csv");
    std::size_t index = 0;
    for (const char* benchmark : {"vector", "pi"}) {
        for (int size = 100000; size <= 1000000; size += 100000) {
            for (int nbThreads = 1; nbThreads <= 9; ++nbThreads) {
                for (int run = 1; run <= 5; ++run) {
                    const RunRow& row = rows[index++];
                    EXPECT_EQ(std::tie(row.benchmark, row.size, row.nbThreads, row.run),
                              std::make_tuple(std::string(benchmark), size, nbThreads, run))
                        << "line " << index + 1;
                    EXPECT_GT(row.seconds, 0.0);
                    // Team 1 is the serial loop.
                    EXPECT_EQ(row.grantedThreads, nbThreads);
                }
            }
        }
    }
}

// The median of a cell's five recorded runs is that row's executionTime, and
// the median of the five serial runs over it is the row's speedUp.
TEST_F(RunRecord, EachRowIsTheMedianOfItsFiveRecordedRuns) {
    std::map<std::tuple<std::string, int, int>, std::vector<double>> seconds;
    for (const RunRow& run : readRunRows(scratch->path() / "out_runs.csv"))
        seconds[{run.benchmark, run.size, run.nbThreads}].push_back(run.seconds);
    auto medianOf = [&seconds](const std::string& benchmark, int size, int nbThreads) {
        std::vector<double> runs = seconds[{benchmark, size, nbThreads}];
        EXPECT_EQ(runs.size(), 5u);
        std::sort(runs.begin(), runs.end());
        return runs.at(2);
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

TEST(RunEnvironment, HintsAtBindingWhenOmpProcBindIsUnset) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome =
        runProcess(ProcessSpec{OMP_SPEEDUP_EXE, {}, scratch.path(), {}, {"OMP_PROC_BIND"}},
                   std::chrono::minutes(2));
    ASSERT_EQ(outcome.exitStatus, 0);
    EXPECT_NE(outcome.err.find("  hint: OMP_PROC_BIND is not set"), std::string::npos)
        << outcome.err;
    EXPECT_EQ(outcome.out.find("environment"), std::string::npos) << "the block belongs on stderr";
}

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
    // LLVM's runtime adds warnings of its own, each line starting "OMP: ".
    std::vector<std::string> ours;
    for (const std::string& line : messages(outcome.err)) {
        if (line.rfind("OMP: ", 0) == 0) continue;
        ours.push_back(line);
    }
    EXPECT_EQ(ours, expected);
    for (const RunRow& run : readRunRows(scratch / "out_runs.csv"))
        EXPECT_EQ(run.grantedThreads, std::min(run.nbThreads, 3));
}

}  // namespace
