#include "benchmarks/run_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/result_files.h"
#include "tests/support/csv_lines.h"
#include "tests/support/scratch_directory.h"

namespace {

struct GrantCase {
    const char* description;
    std::vector<int> granted;  // per run of one cell of 4 threads at size 200000
    std::string warning;       // "" when none is due
};

void PrintTo(const GrantCase& c, std::ostream* out) { *out << c.description; }

class GrantedTeams : public ::testing::TestWithParam<GrantCase> {};

CellRuns runsGranted(const std::vector<int>& granted) {
    CellRuns runs(granted.size());
    for (std::size_t i = 0; i < runs.size(); ++i) runs[i] = TimedRun{0.001, granted.at(i)};
    return runs;
}

// The warning stands for the whole cell: one limited run among full ones is
// enough, and the team it names is the smallest that any run got.
TEST_P(GrantedTeams, WarnWithTheSmallestTeamOfTheCell) {
    ScratchDirectory scratch;
    WorkingDirectory inScratch(scratch.path());
    writeHeaderLine(runsFileFormat.fileName, runsFileFormat);
    RunRecorder recorder("pi");
    ::testing::internal::CaptureStderr();
    recorder.parallelRuns(200000, 4, runsGranted(GetParam().granted));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), GetParam().warning);
    EXPECT_EQ(readLines(runsFileFormat.fileName).size(), 6u);
}

const std::string warningOfTwo =
    "omp-speedup: warning: pi asked for teams of 4 threads, the runtime granted 2 (first at size "
    "200000)\n";

INSTANTIATE_TEST_SUITE_P(
    RunRecorder, GrantedTeams,
    ::testing::Values(GrantCase{"EveryRunFull", {4, 4, 4, 4, 4}, ""},
                      GrantCase{"OnlyTheSecondRunLimited", {4, 2, 4, 4, 4}, warningOfTwo},
                      GrantCase{"OnlyTheFirstRunLimited", {2, 4, 4, 4, 4}, warningOfTwo},
                      GrantCase{"TheLastRunLessLimitedThanAnother", {4, 2, 4, 4, 3}, warningOfTwo},
                      GrantCase{"EveryRunLimited", {2, 2, 2, 2, 2}, warningOfTwo}),
    [](const auto& info) { return std::string(info.param.description); });

TEST(RunRecorder, WarnsOncePerTeamSizeAtTheFirstSizeLimited) {
    ScratchDirectory scratch;
    WorkingDirectory inScratch(scratch.path());
    writeHeaderLine(runsFileFormat.fileName, runsFileFormat);
    RunRecorder recorder("vector");
    ::testing::internal::CaptureStderr();
    recorder.parallelRuns(100000, 3, runsGranted({3, 3, 3, 3, 3}));
    recorder.parallelRuns(200000, 3, runsGranted({3, 3, 1, 3, 3}));
    recorder.parallelRuns(300000, 3, runsGranted({2, 2, 2, 2, 2}));
    recorder.parallelRuns(300000, 5, runsGranted({5, 5, 5, 5, 2}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "omp-speedup: warning: vector asked for teams of 3 threads, the runtime granted 1 "
              "(first at size 200000)\n"
              "omp-speedup: warning: vector asked for teams of 5 threads, the runtime granted 2 "
              "(first at size 300000)\n");
}

// The rank study's record warns through the same check, in words that say
// every rank was asked and some runtime fell short.
TEST(SmallerTeamWarnings, SayWhoWasAskedAndWhoGranted) {
    SmallerTeamWarnings warnings("asked every rank for", "a runtime");
    ::testing::internal::CaptureStderr();
    warnings.check("omp-speedup-mpi", "pi", 1000, 4, runsGranted({4, 4, 4, 4, 4}), nullptr);
    warnings.check("omp-speedup-mpi", "pi", 2000, 4, runsGranted({4, 3, 4, 4, 4}), nullptr);
    warnings.check("omp-speedup-mpi", "pi", 3000, 4, runsGranted({2, 2, 2, 2, 2}), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "omp-speedup-mpi: warning: pi asked every rank for teams of 4 threads, a runtime "
              "granted 3 (first at size 2000)\n");
}

// The settling loop names its serial measurement in its own way; the line
// says "serial".
TEST(RunRecorder, AnUnsettledSerialMeasurementIsNamedSerial) {
    RunRecorder recorder("vector", "omp-speedup-sweep");
    ::testing::internal::CaptureStderr();
    recorder.unsettled(1000, serialMeasurement, runsGranted({1, 1, 1, 1, 1}),
                       SettlingRule{0.05, 20, true});
    const std::string named = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(named.rfind("omp-speedup-sweep: vector/size:1000/serial did not settle: ", 0), 0u)
        << named;
}

}  // namespace

// The rank study names a stall under its own measurement's name, as its
// files and messages call it, at the size whose runs show the stall and at
// the earlier size they show flat.
TEST(ReportStalls, NameTheMeasurementAndEachStalledSize) {
    StallWatch stalls(2, false);
    const auto runsOf = [](double seconds) { return CellRuns(5, TimedRun{seconds, 2}); };
    stalls.serialRuns(100000, runsOf(0.0001));
    stalls.serialRuns(1000000, runsOf(0.001));
    ::testing::internal::CaptureStderr();
    reportStalls(stalls, "omp-speedup-mpi", "vector/ranks:2", 100000, 2, runsOf(0.008), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ::testing::internal::CaptureStderr();
    reportStalls(stalls, "omp-speedup-mpi", "vector/ranks:2", 1000000, 2, runsOf(0.008), nullptr);
    const std::vector<std::string> lines = splitLines(::testing::internal::GetCapturedStderr());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("omp-speedup-mpi: vector/ranks:2/size:1000000/threads:2 stalled: ", 0),
              0u)
        << lines[0];
    EXPECT_EQ(lines[1].rfind("omp-speedup-mpi: vector/ranks:2/size:100000/threads:2 stalled: ", 0),
              0u)
        << lines[1];
}
