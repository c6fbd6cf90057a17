// omp-speedup-sweep under limits on the memory a process may use.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/csv_lines.h"
#include "tests/support/omp_speedup_process.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/subprocess.h"

namespace {

// 2 GiB of address space or data against three vectors of 200000000 floats
// (2.4 GB): refused before anything is allocated, written or created.
TEST(OmpSpeedupSweep, RefusesVectorsBeyondAMemoryLimitInForce) {
    if (OMP_SPEEDUP_ADDRESS_SANITIZER) GTEST_SKIP() << "AddressSanitizer needs the address space";
    struct Case {
        const char* limit;
        const char* source;
    };
    for (const Case c : {Case{"ulimit -v 2097152", "ulimit -v, RLIMIT_AS"},
                         Case{"ulimit -d 2097152", "ulimit -d, RLIMIT_DATA"}}) {
        SCOPED_TRACE(c.limit);
        ScratchDirectory scratch;
        const ProcessOutcome outcome =
            runProcess(ProcessSpec{"/bin/sh",
                                   {"-c", std::string(c.limit) + " && exec \"$0\" \"$@\"",
                                    OMP_SPEEDUP_SWEEP_EXE, "--benchmark", "vector", "--sizes",
                                    "200000000", "--out", "new"},
                                   scratch.path(),
                                   {},
                                   {}},
                       std::chrono::minutes(1));
        EXPECT_EQ(outcome.exitStatus, 2);
        const auto lines = splitLines(outcome.err);
        ASSERT_GE(lines.size(), 1u);
        EXPECT_EQ(lines[0],
                  std::string("omp-speedup-sweep: --sizes: the vectors of size 200000000 take "
                              "2289 MiB, more than the 2048 MiB this process may use (") +
                      c.source + ")");
        EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
    }
}

// Google Benchmark's compare.py (Debian's libbenchmark-tools), run by Debian's
// own Python, which has scipy for its significance test.
const char* const comparePy = "/usr/share/benchmark/compare.py";
const char* const debianPython = "/usr/bin/python3";

ProcessOutcome sweepIn(const std::filesystem::path& directory, std::vector<std::string> arguments) {
    return runProcess(ProcessSpec{OMP_SPEEDUP_SWEEP_EXE, std::move(arguments), directory, {}, {}},
                      std::chrono::minutes(2));
}

// Two studies' JSON files, as a user compares them: every measurement gets a
// line of time change, and with enough runs its U test and the change of its
// median.
TEST(OmpSpeedupSweep, GoogleBenchmarksCompareReadsTwoStudies) {
    ASSERT_TRUE(std::filesystem::exists(comparePy)) << "make test installs libbenchmark-tools";
    ScratchDirectory scratch;
    for (const char* study : {"a", "b"}) {
        ASSERT_EQ(
            sweepIn(scratch.path(), {"--sizes", "20000,40000", "--threads", "2:3", "--runs", "4",
                                     "--out", study, "--json", std::string(study) + ".json"})
                .exitStatus,
            0);
    }
    const ProcessOutcome compared =
        runProcess(ProcessSpec{debianPython,
                               {comparePy, "--no-color", "benchmarks", "a.json", "b.json"},
                               scratch.path(),
                               {},
                               {}},
                   std::chrono::minutes(2));
    ASSERT_EQ(compared.exitStatus, 0) << compared.err;
    for (const char* benchmark : {"vector", "pi"}) {
        for (const char* size : {"20000", "40000"}) {
            for (const char* measurement : {"serial", "threads:2", "threads:3"}) {
                const std::string name =
                    std::string(benchmark) + "/size:" + size + "/" + measurement;
                SCOPED_TRACE(name);
                // One line per run, then the U test, then the median.
                const std::regex change("\\s*[-+]\\d+\\.\\d{4}\\s+[-+]\\d+\\.\\d{4}\\s+.*");
                std::size_t nbRuns = 0;
                bool pvalue = false;
                bool median = false;
                for (const std::string& line : splitLines(compared.out)) {
                    if (line.rfind(name + " ", 0) == 0 &&
                        std::regex_match(line.substr(name.size()), change))
                        ++nbRuns;
                    if (line.rfind(name + "_pvalue ", 0) == 0) pvalue = true;
                    if (line.rfind(name + "_median ", 0) == 0) median = true;
                }
                EXPECT_EQ(nbRuns, 4u) << compared.out;
                EXPECT_TRUE(pvalue);
                EXPECT_TRUE(median);
            }
        }
    }
}

std::size_t linesIn(const std::filesystem::path& file) {
    return std::filesystem::exists(file) ? readLines(file).size() : 0;
}

// Ctrl-C in the middle of a study: whole measurements in every file and in the
// JSON file, a line saying where it stopped, status 130.
TEST(OmpSpeedupSweep, CtrlCStopsAfterWholeMeasurements) {
    ScratchDirectory scratch;
    Subprocess sweep(ProcessSpec{OMP_SPEEDUP_SWEEP_EXE,
                                 {"--benchmark", "vector", "--sizes", "1000000:100000000:1000000",
                                  "--threads", "2", "--runs", "3", "--json", "study.json"},
                                 scratch.path(),
                                 {},
                                 {}});
    // Two sizes measured (serial and team: two rows each), then Ctrl-C.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (linesIn(scratch / "out_vector.csv") < 3 && sweep.running() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(sweep.running()) << "the study ended before it could be interrupted";
    sweep.kill(SIGINT);
    const ProcessOutcome outcome = sweep.wait(std::chrono::minutes(2));
    ASSERT_TRUE(outcome.exited) << outcome.signal;
    EXPECT_EQ(outcome.exitStatus, 130);

    const auto messages = programMessages(outcome.err);
    ASSERT_EQ(messages.size(), 1u) << outcome.err;
    std::smatch stop;
    ASSERT_TRUE(std::regex_match(
        messages[0], stop,
        std::regex("omp-speedup-sweep: interrupted: the files hold (\\d+) of the 200 "
                   "measurements, up to vector/size:(\\d+)000000/(serial|threads:2)")))
        << messages[0];
    // Each size is a serial measurement, then the team's.
    const std::size_t nbMeasured = std::stoul(stop[1]);
    const std::size_t nbSizes = std::stoul(stop[2]);
    const std::size_t nbRows = stop[3] == "serial" ? nbSizes - 1 : nbSizes;
    EXPECT_EQ(nbMeasured, nbSizes + nbRows);
    EXPECT_GE(nbRows, 1u);

    const auto rows = readLines(scratch / "out_vector.csv");
    ASSERT_EQ(rows.size(), 1 + nbRows);
    const std::regex wholeRow(
        "2,\\d+000000,\\d+\\.\\d{6},\\d+\\.\\d{6},\\d+\\.\\d{6},\\d+\\.\\d{6}");
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_TRUE(std::regex_match(rows[i], wholeRow)) << rows[i];
    EXPECT_EQ(readLines(scratch / "out_runs.csv").size(), 1 + 3 * nbMeasured);

    // Valid JSON, with three runs and a median per measurement.
    const ProcessOutcome counted = runProcess(
        ProcessSpec{
            debianPython,
            {"-c", "import json, sys; print(len(json.load(open(sys.argv[1]))['benchmarks']))",
             "study.json"},
            scratch.path(),
            {},
            {}},
        std::chrono::minutes(1));
    EXPECT_EQ(counted.exitStatus, 0) << counted.err;
    EXPECT_EQ(counted.out, std::to_string(4 * nbMeasured) + "\n");
}

namespace fs = std::filesystem;

// A long vector study, started and waited for until its first row is out.
struct LongStudy {
    LongStudy(const fs::path& directory, const char* nbRuns, std::vector<std::string> more,
              const fs::path& firstFile = "out_vector.csv")
        : sweep(ProcessSpec{
              OMP_SPEEDUP_SWEEP_EXE, withStudy(nbRuns, std::move(more)), directory, {}, {}}) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (linesIn(directory / firstFile) < 2 && sweep.running() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    static std::vector<std::string> withStudy(const char* nbRuns, std::vector<std::string> more) {
        std::vector<std::string> arguments{
            "--sizes", "1000000:100000000:1000000", "--threads", "2", "--runs", nbRuns};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
    Subprocess sweep;
};

// A --json name that is a device, a pipe, or a link to one, is refused
// before the study starts, and left as it was: never replaced by a file.
TEST(OmpSpeedupSweep, AJsonNameThatIsNotAFileIsRefusedAndLeftAlone) {
    ScratchDirectory scratch;
    ASSERT_EQ(mkfifo((scratch / "pipe.json").c_str(), 0600), 0);
    fs::create_symlink(scratch / "pipe.json", scratch / "link.json");
    std::vector<std::pair<const char*, const char*>> cases{{"pipe.json", "a named pipe"},
                                                           {"link.json", "a named pipe"}};
    // The numbers of /dev/null, made here: the real /dev is never touched.
    if (mknod((scratch / "null.json").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        cases.emplace_back("null.json", "a character device");
    for (const auto& [name, kind] : cases) {
        SCOPED_TRACE(name);
        const ProcessOutcome outcome =
            sweepIn(scratch.path(), {"--sizes", "1000", "--threads", "2", "--runs", "1", "--out",
                                     "results", "--json", name});
        EXPECT_EQ(outcome.exitStatus, 1);
        const auto lines = programMessages(outcome.err);
        ASSERT_EQ(lines.size(), 1u) << outcome.err;
        EXPECT_EQ(lines[0], "omp-speedup-sweep: cannot write " + (scratch / name).string() + ": " +
                                kind + ", not a file");
        EXPECT_FALSE(fs::exists(scratch / "results"));
    }
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(scratch / "pipe.json")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(scratch / "link.json")));
    if (cases.size() == 3) {
        EXPECT_TRUE(fs::is_character_file(fs::symlink_status(scratch / "null.json")));
    }
}

// While a study runs, its directory and the directory of its JSON file are
// its own: a second study writing into either is refused, and the first
// study's files are its alone.
TEST(OmpSpeedupSweep, ASecondStudyIntoARunningStudysDirectoriesIsRefused) {
    ScratchDirectory scratch;
    LongStudy first(scratch.path(), "3", {"--out", "first", "--json", "shared.json"},
                    fs::path("first") / "out_vector.csv");
    ASSERT_TRUE(first.sweep.running()) << "the study ended before the test could start another";
    const std::string study[] = {"--sizes", "1000", "--threads", "2", "--runs", "1"};
    struct Case {
        std::vector<std::string> where;
        fs::path lockedDirectory;
    };
    const Case cases[] = {{{"--out", "first"}, scratch / "first"},
                          {{"--out", "second", "--json", "shared.json"}, scratch.path()}};
    for (const Case& c : cases) {
        std::vector<std::string> arguments(std::begin(study), std::end(study));
        arguments.insert(arguments.end(), c.where.begin(), c.where.end());
        const ProcessOutcome outcome = sweepIn(scratch.path(), arguments);
        EXPECT_EQ(outcome.exitStatus, 1);
        const auto lines = programMessages(outcome.err);
        ASSERT_EQ(lines.size(), 1u) << outcome.err;
        EXPECT_EQ(lines[0], "omp-speedup-sweep: another run is writing its results in " +
                                fs::canonical(c.lockedDirectory).string());
    }
    EXPECT_FALSE(fs::exists(scratch / "shared.json"));
    first.sweep.kill(SIGINT);
    const ProcessOutcome outcome = first.sweep.wait(std::chrono::minutes(2));
    EXPECT_EQ(outcome.exitStatus, 130) << outcome.err;
    EXPECT_TRUE(fs::is_regular_file(scratch / "shared.json"));
}

// Ctrl-C during the vector part of a study of both: the pi part never
// starts, and an earlier run's out_pi.csv is left as it was.
TEST(OmpSpeedupSweep, CtrlCInTheVectorPartLeavesAnEarlierPiFileAlone) {
    ScratchDirectory scratch;
    const std::string earlier =
        "nbThreads,nbPas,executionTime,speedUp,efficacity,"
        "realEfficacity,pi\n2,1000,0.000010,1.500000,0.750000,"
        "0.750000,3.141593\n";
    std::ofstream(scratch / "out_pi.csv", std::ios::binary) << earlier;
    LongStudy study(scratch.path(), "3", {});
    ASSERT_TRUE(study.sweep.running()) << "the study ended before it could be interrupted";
    study.sweep.kill(SIGINT);
    const ProcessOutcome outcome = study.sweep.wait(std::chrono::minutes(2));
    EXPECT_EQ(outcome.exitStatus, 130) << outcome.err;
    EXPECT_EQ(readFile(scratch / "out_pi.csv"), earlier);
}

// A second Ctrl-C does not wait for the run under way to end: the process
// ends by the signal at once, and writes no JSON file. Standard signals sent
// together merge into one, hence the pause between the two; the serial run of
// two billion steps outlasts both pauses.
TEST(OmpSpeedupSweep, ASecondCtrlCEndsTheStudyAtOnce) {
    ScratchDirectory scratch;
    Subprocess sweep(ProcessSpec{OMP_SPEEDUP_SWEEP_EXE,
                                 {"--benchmark", "pi", "--sizes", "2000000000", "--threads", "2",
                                  "--runs", "1", "--json", "study.json"},
                                 scratch.path(),
                                 {},
                                 {}});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!fs::exists(scratch / "out_pi.csv") && sweep.running() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(sweep.running()) << "the study ended before it could be interrupted";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sweep.kill(SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sweep.kill(SIGINT);
    const ProcessOutcome outcome = sweep.wait(std::chrono::minutes(2));
    EXPECT_FALSE(outcome.exited) << "exit status " << outcome.exitStatus << ": " << outcome.err;
    EXPECT_EQ(outcome.signal, SIGINT);
    EXPECT_FALSE(fs::exists(scratch / "study.json"));
}

}  // namespace

namespace {

// --out naming a link to nothing or a file: one line that says which, status
// 1, and nothing made, not even the link's target.
TEST(OmpSpeedupSweep, AnOutDirectoryInTheWayIsNamedForWhatItIs) {
    struct Case {
        const char* out;
        const char* message;
    };
    const Case cases[] = {
        {"dangling",
         "omp-speedup-sweep: cannot use the directory dangling: a link to nowhere, which does not "
         "exist"},
        {"file", "omp-speedup-sweep: cannot use the directory file: it is not a directory"},
        {"linkToFile",
         "omp-speedup-sweep: cannot use the directory linkToFile: it is not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        ScratchDirectory scratch;
        std::filesystem::create_symlink("nowhere", scratch / "dangling");
        { std::ofstream(scratch / "file") << "kept\n"; }
        std::filesystem::create_symlink("file", scratch / "linkToFile");
        const ProcessOutcome outcome = sweepIn(
            scratch.path(), {"--sizes", "1000", "--threads", "2", "--runs", "1", "--out", c.out});
        EXPECT_EQ(outcome.exitStatus, 1);
        EXPECT_EQ(splitLines(outcome.err), std::vector<std::string>{c.message});
        EXPECT_FALSE(std::filesystem::exists(scratch / "nowhere"));
        std::vector<std::string> entries;
        for (const auto& entry : std::filesystem::directory_iterator(scratch.path()))
            entries.push_back(entry.path().filename().string());
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (std::vector<std::string>{"dangling", "file", "linkToFile"}));
    }
}

// POSIX systems count the involuntary context switches apart: every run
// carries a count, never the -1 of a system that keeps none.
TEST(OmpSpeedupSweep, EveryRunCarriesItsInvoluntaryContextSwitches) {
    ScratchDirectory scratch;
    ASSERT_EQ(sweepIn(scratch.path(), {"--sizes", "1000", "--threads", "2", "--runs", "3"})
                  .exitStatus,
              0);
    const auto lines = readLines(scratch.path() / "out_runs.csv");
    ASSERT_EQ(lines.size(), 1u + 2 * 2 * 3);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto fields = splitFields(lines[i]);
        ASSERT_EQ(fields.size(), 9u) << lines[i];
        EXPECT_GE(std::stoll(fields[7]), 0) << lines[i];
    }
}

}  // namespace
