// The real omp-speedup-sweep executable, with small studies in fresh
// directories.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "tests/report_fixture.h"
#include "tests/support/csv_lines.h"
#include "tests/support/omp_speedup_process.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/subprocess.h"

namespace {

namespace fs = std::filesystem;

const char* const vectorHeader = "nbThreads,size,executionTime,speedUp,efficacity,realEfficacity";
const char* const piHeader = "nbThreads,nbPas,executionTime,speedUp,efficacity,realEfficacity,pi";
const char* const runsHeader =
    "benchmark,size,nbThreads,run,seconds,grantedThreads,runId,involuntarySwitches,"
    "processorSeconds";

ProcessOutcome runSweepIn(const fs::path& directory, std::vector<std::string> arguments,
                          std::vector<std::pair<std::string, std::string>> environment = {}) {
    return runProcess(
        ProcessSpec{
            OMP_SPEEDUP_SWEEP_EXE, std::move(arguments), directory, std::move(environment), {}},
        std::chrono::minutes(2));
}

std::vector<std::string> entriesOf(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string runIdIn(const fs::path& environmentFile) {
    for (const auto& line : readLines(environmentFile))
        if (line.rfind("run id: ", 0) == 0) return line.substr(8);
    return "";
}

// Rows in the order given, sizes outside and teams inside, each in the
// program's own printf format.
TEST(OmpSpeedupSweep, SmallStudyWritesEveryFileInTheOrderGiven) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome = runSweepIn(
        scratch.path(),
        {"--sizes", "2000,1000", "--threads=3,2", "--runs", "3", "--out", "results/deep"});
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(messages(outcome.err), std::vector<std::string>{});
    EXPECT_EQ(entriesOf(scratch.path()), std::vector<std::string>{"results"});
    const fs::path results = scratch / "results" / "deep";
    EXPECT_EQ(entriesOf(results), (std::vector<std::string>{"out_environment.txt", "out_pi.csv",
                                                            "out_runs.csv", "out_vector.csv"}));

    const std::vector<std::pair<int, int>> cells = {{2000, 3}, {2000, 2}, {1000, 3}, {1000, 2}};
    const std::regex vectorRow(R"(\d+,\d+,\d+\.\d{6},\d+\.\d{6},\d+\.\d{6},\d+\.\d{6})");
    const std::regex piRow(R"(\d+,\d+,\d+\.\d{6},\d+\.\d{6},\d+\.\d{6},\d+\.\d{6},3\.141593)");
    for (const auto& [file, header, row] :
         {std::make_tuple("out_vector.csv", vectorHeader, &vectorRow),
          std::make_tuple("out_pi.csv", piHeader, &piRow)}) {
        SCOPED_TRACE(file);
        const auto lines = readLines(results / file);
        ASSERT_EQ(lines.size(), 1 + cells.size());
        EXPECT_EQ(lines[0], header);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            EXPECT_TRUE(std::regex_match(lines[1 + i], *row)) << lines[1 + i];
            const auto fields = splitFields(lines[1 + i]);
            EXPECT_EQ(fields[0], std::to_string(cells[i].second));
            EXPECT_EQ(fields[1], std::to_string(cells[i].first));
        }
    }
    const auto console = splitLines(outcome.out);
    ASSERT_EQ(console.size(), cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i)
        EXPECT_EQ(console[i].rfind("Pas=" + std::to_string(cells[i].first) + " CPUtime=", 0), 0u);

    // Per benchmark and size: three serial runs (team 1), then three per team.
    const std::string runId = runIdIn(results / "out_environment.txt");
    ASSERT_EQ(runId.size(), 16u);
    std::vector<std::string> expectedRuns{runsHeader};
    for (const char* benchmark : {"vector", "pi"})
        for (const int size : {2000, 1000})
            for (const int nbThreads : {1, 3, 2})
                for (int run = 1; run <= 3; ++run)
                    expectedRuns.push_back(std::string(benchmark) + "," + std::to_string(size) +
                                           "," + std::to_string(nbThreads) + "," +
                                           std::to_string(run));
    const auto runs = readLines(results / "out_runs.csv");
    ASSERT_EQ(runs.size(), expectedRuns.size());
    EXPECT_EQ(runs[0], expectedRuns[0]);
    for (std::size_t i = 1; i < runs.size(); ++i) {
        const auto fields = splitFields(runs[i]);
        ASSERT_EQ(fields.size(), 9u) << runs[i];
        // A count of switches, or -1 where the system keeps none.
        EXPECT_GE(std::stoll(fields[7]), -1) << runs[i];
        EXPECT_EQ(fields[0] + "," + fields[1] + "," + fields[2] + "," + fields[3], expectedRuns[i]);
        EXPECT_EQ(fields[6], runId);
    }
}

// The report checks each row against the median of its runs: for an even
// count, the mean of the middle two, with sizes and teams in any order.
TEST(OmpSpeedupSweep, TheReportAcceptsAnEvenNumberOfRunsAndTeamsOutOfOrder) {
    ScratchDirectory scratch;
    ASSERT_EQ(
        runSweepIn(scratch.path(), {"--sizes", "2000,1000", "--threads", "4,2", "--runs", "4"})
            .exitStatus,
        0);
    const ProcessOutcome report = runReportIn(scratch.path(), {});
    EXPECT_EQ(report.exitStatus, 0) << report.err;
    std::size_t nbSpreadLines = 0;
    for (const auto& line : splitLines(report.out))
        if (line == "spread: 4 runs per measurement from out_runs.csv; rows are their medians")
            ++nbSpreadLines;
    EXPECT_EQ(nbSpreadLines, 2u) << report.out;
}

// A precision no timer reaches: each measurement runs to the cap, is taken up
// again at the end for up to as many more runs, numbered on from its first
// turn, and is named if still unsettled; the report reads the superseding rows.
TEST(OmpSpeedupSweep, RevisitedMeasurementsGoOnFromTheirLastRunAndTheReportReadsThem) {
    ScratchDirectory scratch;
    const ProcessOutcome sweep =
        runSweepIn(scratch.path(), {"--benchmark", "vector", "--sizes", "1000", "--threads", "2",
                                    "--precision", "0.0001", "--max-runs", "6"});
    ASSERT_EQ(sweep.exitStatus, 0) << sweep.err;
    std::map<std::string, int> lastRun;
    for (const auto& line : readLines(scratch.path() / "out_runs.csv")) {
        const auto fields = splitFields(line);
        if (fields[0] == "benchmark") continue;
        const std::string measurement = fields[2];
        EXPECT_EQ(std::stoi(fields[3]), lastRun[measurement] + 1) << line;
        lastRun[measurement] = std::stoi(fields[3]);
    }
    ASSERT_EQ(lastRun.size(), 2u);  // the serial runs and the team of 2
    std::size_t nbNamed = 0;
    for (const auto& [threads, nbRuns] : lastRun) {
        EXPECT_GE(nbRuns, 5) << threads;
        EXPECT_LE(nbRuns, 12) << threads;
        if (nbRuns == 12) ++nbNamed;
    }
    std::size_t nbUnsettledLines = 0;
    for (const auto& line : splitLines(sweep.err))
        if (line.find(" did not settle: ") != std::string::npos) ++nbUnsettledLines;
    EXPECT_LE(nbUnsettledLines, nbNamed) << sweep.err;
    // The rows of a revisited measurement are appended after the first ones.
    EXPECT_GE(readLines(scratch.path() / "out_vector.csv").size(), 2u);
    // The rule goes on record beside the study, and the report judges by it.
    const std::vector<std::string> environment =
        readLines(scratch.path() / "out_environment.txt");
    const auto runsLine = std::find(environment.begin(), environment.end(), "runs: 5");
    ASSERT_LE(runsLine + 3, environment.end()) << "no \"runs: 5\" line";
    EXPECT_EQ(std::vector<std::string>(runsLine, runsLine + 3),
              (std::vector<std::string>{"runs: 5", "precision: +-0.0001%", "max runs: 6"}));
    const ProcessOutcome report = runReportIn(scratch.path(), {});
    EXPECT_EQ(report.exitStatus, 0) << report.err;
    EXPECT_NE(report.out.find("intervals of the median"), std::string::npos) << report.out;
    EXPECT_NE(report.out.find(" measurements have an interval wider than +-0.0001% of their "
                              "median"),
              std::string::npos)
        << report.out;
}

// A smaller team than asked for is warned of once per benchmark and team, in
// the sweep's own name.
TEST(OmpSpeedupSweep, WarnsInItsOwnNameOfTeamsTheRuntimeCutDown) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome =
        runSweepIn(scratch.path(), {"--sizes", "1000,2000", "--threads", "2,3", "--runs", "1"},
                   {{"OMP_THREAD_LIMIT", "2"}});
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(programMessages(outcome.err),
              (std::vector<std::string>{
                  "omp-speedup-sweep: warning: vector asked for teams of 3 threads, the runtime "
                  "granted 2 (first at size 1000)",
                  "omp-speedup-sweep: warning: pi asked for teams of 3 threads, the runtime "
                  "granted 2 (first at size 1000)"}));
}

struct OneBenchmarkCase {
    const char* benchmark;
    const char* resultFile;
    const char* otherFile;
};

void PrintTo(const OneBenchmarkCase& c, std::ostream* out) { *out << c.benchmark; }

class OmpSpeedupSweepOfOne : public ::testing::TestWithParam<OneBenchmarkCase> {};

// Only the chosen benchmark's file is written, and the report summarises a
// directory that holds it alone.
TEST_P(OmpSpeedupSweepOfOne, WritesOnlyItsFilesAndTheReportReadsThem) {
    const OneBenchmarkCase& c = GetParam();
    ScratchDirectory scratch;
    const ProcessOutcome outcome = runSweepIn(
        scratch.path(),
        {"--benchmark", c.benchmark, "--sizes", "1000:3000:1000", "--threads", "2", "--runs", "1"});
    EXPECT_EQ(outcome.exitStatus, 0);
    std::vector<std::string> expected{"out_environment.txt", "out_runs.csv", c.resultFile};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entriesOf(scratch.path()), expected);
    EXPECT_EQ(readLines(scratch / c.resultFile).size(), 4u);
    EXPECT_EQ(readLines(scratch / "out_runs.csv").size(), 1u + 3 * 2);

    const ProcessOutcome report = runReportIn(scratch.path(), {"."});
    EXPECT_EQ(report.exitStatus, 0) << report.err;
    EXPECT_NE(report.out.find(c.resultFile), std::string::npos);
    EXPECT_EQ(report.out.find(c.otherFile), std::string::npos) << report.out;
}

// An older run's file of the other benchmark stays where it was, and the
// report sets it aside rather than summarise it with this study.
TEST_P(OmpSpeedupSweepOfOne, TheReportSetsAsideAnEarlierRunsFileOfTheOther) {
    const OneBenchmarkCase& c = GetParam();
    ScratchDirectory scratch;
    ASSERT_EQ(
        runSweepIn(scratch.path(), {"--sizes", "1000", "--threads", "2", "--runs", "1"}).exitStatus,
        0);
    const std::string earlier = readFile(scratch / c.otherFile);
    ASSERT_EQ(runSweepIn(scratch.path(), {"--benchmark", c.benchmark, "--sizes", "2000",
                                          "--threads", "3,4", "--runs", "1"})
                  .exitStatus,
              0);
    EXPECT_EQ(readFile(scratch / c.otherFile), earlier);

    const ProcessOutcome report = runReportIn(scratch.path(), {});
    EXPECT_EQ(report.exitStatus, 0) << report.err;
    EXPECT_NE(report.out.find(std::string("set aside: ") + c.otherFile +
                              ": out_runs.csv holds "
                              "no runs of it"),
              std::string::npos)
        << report.out;
    EXPECT_NE(report.out.find(std::string(c.resultFile) + ", 2 measurements"), std::string::npos)
        << report.out;
}

INSTANTIATE_TEST_SUITE_P(Benchmarks, OmpSpeedupSweepOfOne,
                         ::testing::Values(OneBenchmarkCase{"vector", "out_vector.csv",
                                                            "out_pi.csv"},
                                           OneBenchmarkCase{"pi", "out_pi.csv", "out_vector.csv"}),
                         [](const auto& info) { return std::string(info.param.benchmark); });

// The "name": value pairs of a JSON file in order, strings without quotes.
std::vector<std::pair<std::string, std::string>> jsonFields(const fs::path& file) {
    const std::string json = readFile(file);
    static const std::regex field(R"re("(\w+)": (?:"((?:[^"\\]|\\.)*)"|([-0-9.]+)))re");
    std::vector<std::pair<std::string, std::string>> found;
    for (std::sregex_iterator it(json.begin(), json.end(), field), end; it != end; ++it)
        found.emplace_back((*it)[1], (*it)[2].matched ? (*it)[2].str() : (*it)[3].str());
    return found;
}

// --json: every timed run of out_runs.csv, in its order, under its
// measurement's name and with its seconds, and the median after each
// measurement's runs. The file goes where the program was started, not into
// --out, and nothing is left beside it.
TEST(OmpSpeedupSweep, JsonHoldsEveryTimedRunOfTheRunsFile) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome =
        runSweepIn(scratch.path(), {"--sizes", "2000,1000", "--threads", "3,2", "--runs", "3",
                                    "--out", "results", "--json", "study.json"});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(entriesOf(scratch.path()), (std::vector<std::string>{"results", "study.json"}));

    std::vector<std::pair<std::string, double>> expected;  // name, seconds
    const auto runs = readLines(scratch / "results" / "out_runs.csv");
    for (std::size_t i = 1; i < runs.size(); ++i) {
        const auto f = splitFields(runs[i]);
        expected.emplace_back(
            f[0] + "/size:" + f[1] + (f[2] == "1" ? "/serial" : "/threads:" + f[2]),
            std::stod(f[4]));
    }
    ASSERT_EQ(expected.size(), 2u * 2 * 3 * 3);

    std::vector<std::pair<std::string, double>> iterations;
    std::string name;
    std::string runType;
    std::size_t nbMedians = 0;
    for (const auto& [field, value] : jsonFields(scratch / "study.json")) {
        if (field == "name") name = value;
        if (field == "run_type") runType = value;
        if (field == "real_time" && runType == "iteration")
            iterations.emplace_back(name, std::stod(value) / 1e9);
        if (field == "real_time" && runType == "aggregate") {
            EXPECT_EQ(name, iterations.back().first + "_median");
            ++nbMedians;
        }
        if (field == "time_unit") {
            EXPECT_EQ(value, "ns");
        }
        if (field == "host_name") {
            EXPECT_FALSE(value.empty());
        }
        if (field == "run_id") {
            EXPECT_EQ(value, runIdIn(scratch / "results" / "out_environment.txt"));
        }
    }
    EXPECT_EQ(nbMedians, expected.size() / 3);
    ASSERT_EQ(iterations.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(iterations[i].first, expected[i].first) << i;
        EXPECT_NEAR(iterations[i].second, expected[i].second, 1e-9) << i;
    }
}

// A JSON file that cannot be written is found out before the study starts:
// status 1, the file and the reason, and nothing made.
TEST(OmpSpeedupSweep, AJsonFileThatCannotBeWrittenStopsTheRunBeforeItStarts) {
    struct Case {
        const char* jsonFile;
        const char* reason;  // a part of the message
    };
    for (const Case& c :
         {Case{"missing/study.json", "missing"}, Case{"existing", "it is a directory"}}) {
        SCOPED_TRACE(c.jsonFile);
        ScratchDirectory scratch;
        fs::create_directory(scratch / "existing");
        const ProcessOutcome outcome =
            runSweepIn(scratch.path(), {"--sizes", "1000", "--threads", "2", "--runs", "1", "--out",
                                        "results", "--json", c.jsonFile});
        EXPECT_EQ(outcome.exitStatus, 1);
        const auto lines = programMessages(outcome.err);
        ASSERT_EQ(lines.size(), 1u) << outcome.err;
        EXPECT_EQ(lines[0].rfind("omp-speedup-sweep: cannot write ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(fs::path(c.jsonFile).filename().string()), std::string::npos);
        if (std::string(c.reason) != "missing") {
            EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
        }
        EXPECT_EQ(entriesOf(scratch.path()), std::vector<std::string>{"existing"});
    }
}

// Misuse: one line naming the problem, the usage, status 2, and not a file
// or directory made, the one --out names included.
TEST(OmpSpeedupSweep, MisuseWritesNothingAndCreatesNoDirectory) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"--runs"}, "--runs needs a value"},
        {{"--sizes", "1000,,2000"}, "--sizes: empty item in \"1000,,2000\""},
        {{"--sizes", "1000:3000:1000,2000"}, "--sizes: 2000 appears twice"},
        {{"--threads", "2:4,3"}, "--threads: 3 appears twice"},
        {{"--threads", "1"},
         "--threads: a team of 1 is not measured (the runs file keeps 1 for the serial runs); "
         "teams start at 2"},
        {{"--runs", "0"}, "--runs: count 0 is below 1"},
        {{"--sizes", "10:20:0"}, "--sizes: step 0 in \"10:20:0\""},
        {{"--threads", "9:2"}, "--threads: range \"9:2\" starts past its end"},
        {{"--threads", "1025"}, "--threads: team 1025 is beyond 1024"},
        {{"--sizes", "2147483648"}, "--sizes: size 2147483648 is beyond 2147483647"},
        {{"--json", "new/out_pi.csv"},
         "--json: new/out_pi.csv is the result file out_pi.csv in new"},
        {{"--json", "new/./out_environment.txt"},
         "--json: new/./out_environment.txt is the result file out_environment.txt in new"},
        {{"--json", "new/out_limits.csv"},
         "--json: new/out_limits.csv is the result file out_limits.csv in new"},
        {{"--precision", "0"}, "--precision: 0 is not above 0 and at most 100 percent"},
        {{"--precision", "-2"}, "--precision: -2 is not above 0 and at most 100 percent"},
        {{"--precision", "1%"}, "--precision: expected a percentage, found \"1%\""},
        {{"--precision", "nan"}, "--precision: expected a percentage, found \"nan\""},
        {{"--runs", "6", "--precision", "1", "--max-runs", "5"}, "--max-runs: 5 is below --runs 6"},
        {{"--precision", "1", "--runs", "1", "--max-runs", "4"},
         "--max-runs: 4 is below the 5 runs it takes to call a measurement settled"},
        {{"--max-runs", "9"},
         "--max-runs: only with --precision, which decides when more runs are needed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ScratchDirectory scratch;
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.begin(), {"--out", "new"});
        const ProcessOutcome outcome = runSweepIn(scratch.path(), arguments);
        EXPECT_EQ(outcome.exitStatus, 2);
        EXPECT_EQ(outcome.out, "");
        const auto lines = splitLines(outcome.err);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], "omp-speedup-sweep: " + c.message);
        EXPECT_EQ(lines[1].rfind("usage: omp-speedup-sweep ", 0), 0u);
        EXPECT_EQ(entriesOf(scratch.path()), std::vector<std::string>{});
    }
}

// A 32-bit Windows process has 2 GiB of address space: the stacks of a team
// of 1024 (2 MiB each) do not fit, and the team is refused before it starts.
TEST(OmpSpeedupSweep, RefusesATeamWhoseStacksDoNotFitA32BitAddressSpace) {
#ifndef _WIN32
    GTEST_SKIP() << "Windows processes only";
#endif
    if (sizeof(void*) != 4) GTEST_SKIP() << "32-bit builds only";
    ScratchDirectory scratch;
    const ProcessOutcome outcome =
        runSweepIn(scratch.path(), {"--threads", "2,1024", "--out", "new"});
    EXPECT_EQ(outcome.exitStatus, 2);
    const auto lines = splitLines(outcome.err);
    ASSERT_GE(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("omp-speedup-sweep: --threads: a team of 1024 is more threads than "
                             "this system lets a process have: at most ",
                             0),
              0u)
        << lines[0];
    EXPECT_NE(lines[0].find("(the 32-bit address space: "), std::string::npos) << lines[0];
    EXPECT_EQ(entriesOf(scratch.path()), std::vector<std::string>{});
}

TEST(OmpSpeedupSweep, HelpPrintsTheUsageAndRunsNothing) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome = runSweepIn(scratch.path(), {"--out", "new", "--help"});
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out.rfind("usage: omp-speedup-sweep ", 0), 0u);
    EXPECT_NE(outcome.out.find("--threads LIST"), std::string::npos);
    EXPECT_EQ(entriesOf(scratch.path()), std::vector<std::string>{});
}

// The sweep and the rank study record their conditions under one name: a
// sweep in a rank study's directory would leave the rank rows without theirs.
TEST(OmpSpeedupSweep, LeavesTheRecordOfARankStudyAlone) {
    ScratchDirectory scratch;
    const std::string rankRecord =
        "start time: 2026-11-02T14:05:09Z\nprocessors available: 8\nranks: 2\n";
    { std::ofstream(scratch / "out_environment.txt", std::ios::binary) << rankRecord; }
    const ProcessOutcome outcome =
        runSweepIn(scratch.path(), {"--sizes", "1000", "--threads", "2", "--runs", "1"});
    EXPECT_EQ(outcome.exitStatus, 1);
    const auto lines = programMessages(outcome.err);
    ASSERT_EQ(lines.size(), 1u) << outcome.err;
    EXPECT_EQ(lines[0],
              "omp-speedup-sweep: out_environment.txt records the conditions of a rank study, "
              "whose rows this single-process study would leave without them: run it in another "
              "directory");
    EXPECT_EQ(readFile(scratch / "out_environment.txt"), rankRecord);
    EXPECT_EQ(entriesOf(scratch.path()), std::vector<std::string>{"out_environment.txt"});
}

// A JSON file in the study's own directory: the directory is locked once,
// and the study is not refused by its own lock.
TEST(OmpSpeedupSweep, AJsonFileInsideItsOwnDirectoryIsWritten) {
    ScratchDirectory scratch;
    fs::create_directory(scratch / "results");
    const ProcessOutcome outcome =
        runSweepIn(scratch.path(), {"--sizes", "1000", "--threads", "2", "--runs", "1", "--out",
                                    "results", "--json", "results/study.json"});
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_TRUE(fs::is_regular_file(scratch / "results" / "study.json"));
}

// A kernel that throws inside its parallel region ends in the runtime, where
// nothing can catch it: the sweep still names the kernel, the size and the
// team, ends with status 1, and the rows measured before it stay whole.
TEST(OmpSpeedupSweep, AKernelThatThrowsInItsTeamIsNamedWithItsCell) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome = runProcess(
        ProcessSpec{
            FAILING_KERNEL_SUBJECT_EXE,
            {"--benchmark", "throws-in-team", "--sizes", "1000", "--threads", "2:3", "--runs", "1"},
            scratch.path(),
            {},
            {}},
        std::chrono::minutes(1));
    ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    EXPECT_EQ(outcome.exitStatus, 1);
    const auto lines = splitLines(outcome.err);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(),
              "omp-speedup-sweep: throws-in-team: an exception left a parallel region at size "
              "1000 with a team of 3: no scratch for the team")
        << outcome.err;
    EXPECT_EQ(outcome.err.find("terminate called"), std::string::npos) << outcome.err;
    const auto rows = readLines(scratch.path() / "out_throws-in-team.csv");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].rfind("2,1000,", 0), 0u) << rows[1];
}

}  // namespace
