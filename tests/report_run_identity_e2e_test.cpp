// Which files of a results directory omp-speedup-report takes as one run:
// those that name the same run, or whose rows have runs in the runs file. The
// others are set aside and named, a run that stopped early is said to be cut
// short, and older directories are checked as far as they allow.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/report_fixture.h"
#include "tests/support/csv_lines.h"
#include "tests/support/omp_speedup_process.h"
#include "tests/support/result_file_checks.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/subprocess.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string fixtureRun = "5f3c9a1e7b2d4c80";
const std::string otherRun = "0123456789abcdef";

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// A fixture file with every line passed through `change`; a line it turns
// into "" is dropped.
void rewrite(const fs::path& file, std::string (*change)(std::size_t, const std::string&)) {
    std::vector<std::string> lines;
    for (const auto& line : readLines(file)) {
        const std::string changed = change(lines.size() + 1, line);
        if (!changed.empty()) lines.push_back(changed);
    }
    std::ofstream(file, std::ios::binary) << joined(lines);
}

std::string renamed(std::string line, const std::string& from, const std::string& to) {
    const auto at = line.find(from);
    if (at != std::string::npos) line.replace(at, from.size(), to);
    return line;
}

struct DirectoryCase {
    const char* description;
    bool withEnvironment;
    void (*stage)(const fs::path& directory);
    int exitStatus;
    std::vector<std::string> expectedLines;  // on standard output, or on standard error if failing
    std::vector<std::string> absentLines;
};

void PrintTo(const DirectoryCase& c, std::ostream* out) { *out << c.description; }

class RunIdentity : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(RunIdentity, DecidesWhichFilesAreSummarisedTogether) {
    const DirectoryCase& c = GetParam();
    ScratchDirectory scratch;
    copyReportFixture(scratch.path());
    if (c.withEnvironment) copyEnvironmentFixture(scratch.path());
    c.stage(scratch.path());
    fs::create_directory(scratch / "bin");
    const ProcessOutcome outcome =
        runReportIn(scratch.path(), {}, {{"PATH", (scratch / "bin").string()}});
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitStatus, c.exitStatus) << outcome.err;
    const auto lines = splitLines(c.exitStatus == 0 ? outcome.out : outcome.err);
    for (const auto& line : c.expectedLines) EXPECT_TRUE(contains(lines, line)) << line;
    for (const auto& line : c.absentLines) EXPECT_FALSE(contains(lines, line)) << line;
    if (c.exitStatus == 0) {
        EXPECT_EQ(outcome.err, "");
    }
}

const std::string vectorTable =
    "vector addition: out_vector.csv, 9 measurements, sizes 100000 to 300000, teams of 2 to 4 "
    "threads";
const std::string piTable =
    "pi by the midpoint rule: out_pi.csv, 9 measurements, sizes 100000 to 300000, teams of 2 to "
    "4 threads";

INSTANTIATE_TEST_SUITE_P(
    Report, RunIdentity,
    ::testing::Values(
        DirectoryCase{"OneRun",
                      true,
                      [](const fs::path&) {},
                      0,
                      {"run: " + fixtureRun + ", named by out_environment.txt and out_runs.csv",
                       vectorTable, piTable},
                      {}},
        DirectoryCase{"NoEnvironmentFile",
                      false,
                      [](const fs::path&) {},
                      0,
                      {"run: " + fixtureRun + ", named by out_runs.csv; no out_environment.txt"},
                      {}},
        DirectoryCase{"EnvironmentOfAnotherRun",
                      true,
                      [](const fs::path& d) {
                          rewrite(d / "out_environment.txt", [](std::size_t, const std::string& l) {
                              return renamed(l, fixtureRun, otherRun);
                          });
                      },
                      0,
                      {"set aside: out_environment.txt: it names run " + otherRun +
                           ", and out_runs.csv holds runs of " + fixtureRun + " only",
                       "run: " + fixtureRun + ", named by out_runs.csv", vectorTable, piTable},
                      {}},
        // The pi runs in the runs file are another run's: out_pi.csv is that
        // run's too, and only the vector figures are this run's.
        DirectoryCase{"PiRunsOfAnotherRun",
                      true,
                      [](const fs::path& d) {
                          rewrite(d / "out_runs.csv", [](std::size_t, const std::string& l) {
                              return l.rfind("pi,", 0) == 0 ? renamed(l, fixtureRun, otherRun) : l;
                          });
                      },
                      0,
                      {"set aside: out_pi.csv: its runs in out_runs.csv are of run " + otherRun +
                           ", not of run " + fixtureRun + " that out_environment.txt names",
                       vectorTable},
                      {piTable}},
        // A series of larger sizes added on purpose, runs and all, by another
        // run: it belongs, and the run line says so.
        DirectoryCase{"SeriesAppendedOnPurpose",
                      true,
                      [](const fs::path& d) {
                          rewrite(d / "out_runs.csv", [](std::size_t, const std::string& l) {
                              return l.rfind("pi,300000,", 0) == 0
                                         ? renamed(l, fixtureRun, otherRun)
                                         : l;
                          });
                      },
                      0,
                      {"run: " + fixtureRun +
                           ", named by out_environment.txt and out_runs.csv, which also holds "
                           "runs of 1 other run appended to it",
                       vectorTable, piTable},
                      {}},
        // Appended A, B, A: the run that comes back is still one run.
        DirectoryCase{"SeriesAppendedAroundAnother",
                      true,
                      [](const fs::path& d) {
                          rewrite(d / "out_runs.csv", [](std::size_t, const std::string& l) {
                              return l.rfind("pi,200000,", 0) == 0
                                         ? renamed(l, fixtureRun, otherRun)
                                         : l;
                          });
                      },
                      0,
                      {"run: " + fixtureRun +
                           ", named by out_environment.txt and out_runs.csv, which also holds "
                           "runs of 1 other run appended to it",
                       vectorTable, piTable},
                      {}},
        // Without an environment file to name it, the run is the last one
        // the runs file holds: the one that added its runs most recently.
        DirectoryCase{"SeveralRunsAndNoEnvironmentFile",
                      false,
                      [](const fs::path& d) {
                          rewrite(d / "out_runs.csv", [](std::size_t, const std::string& l) {
                              return l.rfind("pi,300000,", 0) == 0
                                         ? renamed(l, fixtureRun, otherRun)
                                         : l;
                          });
                      },
                      0,
                      {"run: " + otherRun +
                           ", named by out_runs.csv, which also holds runs of 1 other run "
                           "appended to it; no out_environment.txt",
                       vectorTable, piTable},
                      {}},
        // The run ended after writing its last row, before that row's runs.
        DirectoryCase{"LastRowWithoutItsRuns",
                      true,
                      [](const fs::path& d) {
                          rewrite(d / "out_runs.csv", [](std::size_t, const std::string& l) {
                              return l.rfind("pi,300000,4,", 0) == 0 ? std::string() : l;
                          });
                      },
                      0,
                      {"cut short: out_pi.csv: its last row (line 10, size 300000 with 4 "
                       "threads) has no runs in out_runs.csv: the run ended between the two",
                       vectorTable, piTable},
                      {}},
        // A new run that ended before its first measurement: the result
        // files beside its empty runs file are an earlier run's.
        DirectoryCase{
            "RunsFileOfARunThatMeasuredNothing",
            true,
            [](const fs::path& d) {
                rewrite(d / "out_runs.csv", [](std::size_t line, const std::string& l) {
                    return line == 1 ? l : std::string();
                });
            },
            2,
            {"omp-speedup-report: out_vector.csv: not summarised: out_runs.csv holds no "
             "runs: the run that wrote it ended before its first measurement, and an "
             "earlier run wrote this file",
             "omp-speedup-report: out_pi.csv: not summarised: out_runs.csv holds no runs: "
             "the run that wrote it ended before its first measurement, and an earlier "
             "run wrote this file"},
            {}},
        // The run ended after the serial runs of its next size.
        DirectoryCase{"SerialRunsWithoutTheirRows",
                      true,
                      [](const fs::path& d) {
                          std::ofstream(d / "out_runs.csv", std::ios::app)
                              << "vector,400000,1,1,0.000160000,1," << fixtureRun << "\n";
                      },
                      0,
                      {"cut short: out_vector.csv: the serial runs of size 400000 are on record, "
                       "but none of its rows",
                       vectorTable, piTable},
                      {}},
        // An older directory (no runs, no environment) left by a run that
        // stopped in its vector sweep: the pi file cannot be that run's.
        DirectoryCase{"OlderDirectoryWithAVectorFileCutShort",
                      false,
                      [](const fs::path& d) {
                          fs::remove(d / "out_runs.csv");
                          rewrite(d / "out_vector.csv", [](std::size_t line, const std::string& l) {
                              return line >= 9 ? std::string() : l;
                          });
                      },
                      0,
                      {"run: not identified (no out_runs.csv and no out_environment.txt, as older "
                       "runs left them): could not check that the result files come from one run",
                       "set aside: out_pi.csv: out_vector.csv was cut short, and "
                       "omp-speedup writes out_pi.csv only after a whole vector sweep, so an "
                       "earlier run wrote it",
                       "cut short: out_vector.csv: size 300000 has 1 of the 3 team sizes"},
                      {piTable}},
        DirectoryCase{"OlderDirectoryWhole",
                      false,
                      [](const fs::path& d) { fs::remove(d / "out_runs.csv"); },
                      0,
                      {"run: not identified (no out_runs.csv and no out_environment.txt, as older "
                       "runs left them): could not check that the result files come from one run",
                       vectorTable, piTable},
                      {}}),
    [](const auto& info) { return std::string(info.param.description); });

// Files written before runs carried an identifier: the runs tie the result
// files together, and the report says what it could not check.
TEST(RunIdentity, ARunsFileWithoutIdentifiersIsCheckedAsFarAsItAllows) {
    ScratchDirectory scratch;
    copyReportFixture(scratch.path(), "report_one_serial_run");
    fs::create_directory(scratch / "bin");
    const ProcessOutcome outcome =
        runReportIn(scratch.path(), {}, {{"PATH", (scratch / "bin").string()}});
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_TRUE(contains(splitLines(outcome.out),
                         "run: not identified (out_runs.csv was written before runs carried an "
                         "identifier): the result files were checked against its runs"))
        << outcome.out;
}

// The real program, killed during its vector sweep in a directory that holds
// a whole earlier run (a small sweep's): the report summarises the new vector
// rows alone and sets the earlier run's pi file aside.
TEST(RunIdentity, AfterARunKilledInItsVectorSweepThePiFileIsSetAside) {
    ScratchDirectory scratch;
    ASSERT_EQ(runSmallSweepIn(scratch.path()).exitStatus, 0);
    Subprocess run(ProcessSpec{OMP_SPEEDUP_EXE, {}, scratch.path(), {}, {}});
    const auto deadline = std::chrono::steady_clock::now() + 2min;
    // The earlier run's vector file has 2 lines until the new run replaces it.
    while (std::chrono::steady_clock::now() < deadline && run.running()) {
        const std::size_t lines = lineCount(scratch / "out_vector.csv");
        if (lines >= 12 && lines < 81) break;
        std::this_thread::sleep_for(200us);
    }
    run.killOutright();
    ASSERT_TRUE(run.wait(30s).killedOutright) << "the run ended before it could be killed";
    const std::size_t nbVectorRows = lineCount(scratch / "out_vector.csv") - 1;
    ASSERT_LT(nbVectorRows, 80u);

    fs::create_directory(scratch / "bin");
    const ProcessOutcome outcome =
        runReportIn(scratch.path(), {}, {{"PATH", (scratch / "bin").string()}});
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    const auto lines = splitLines(outcome.out);
    EXPECT_TRUE(contains(lines,
                         "set aside: out_pi.csv: out_runs.csv holds no runs of it, so "
                         "another run wrote it"))
        << outcome.out;
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("pi by the midpoint rule:", 0) == 0;
    })) << outcome.out;
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.rfind("vector addition: out_vector.csv, " + std::to_string(nbVectorRows) +
                              " measurements",
                          0) == 0;
    })) << outcome.out;
    if (nbVectorRows % 8 != 0) {
        const int lastSize = 100000 * static_cast<int>(1 + nbVectorRows / 8);
        // The kill may also land between a row and its runs, which the line
        // then goes on to say.
        const std::string cutShort = "cut short: out_vector.csv: size " + std::to_string(lastSize) +
                                     " has " + std::to_string(nbVectorRows % 8) +
                                     " of the 8 team sizes";
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line == cutShort || line.rfind(cutShort + "; its last row", 0) == 0;
        })) << outcome.out;
    }
}

}  // namespace
