// omp-speedup-sweep --vary: each setting in a process of its own, in a
// directory of its own, the settings taking turns run by run; what each
// setting changed is on record beside its figures.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "harness/platform_info.h"
#include "tests/support/csv_lines.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/subprocess.h"

namespace fs = std::filesystem;

namespace {

// The variables of the tests' own environment that would change what the
// settings' processes do.
const std::vector<std::string> runtimeVariables{
    "OMP_PROC_BIND",    "OMP_PLACES",      "GOMP_CPU_AFFINITY",
    "OMP_SCHEDULE",     "OMP_WAIT_POLICY", "OMP_NUM_THREADS",
    "OMP_THREAD_LIMIT", "OMP_DYNAMIC",     "OMPSPEEDUP_BINDING"};

ProcessSpec sweepSpec(const fs::path& directory, std::vector<std::string> arguments) {
    return ProcessSpec{
        OMP_SPEEDUP_SWEEP_EXE, std::move(arguments), directory, {}, runtimeVariables};
}

// The rows of a setting's file, keyed by the named columns' values.
std::vector<std::map<std::string, std::string>> rowsOf(const fs::path& file) {
    const std::vector<std::string> lines = readLines(file);
    std::vector<std::map<std::string, std::string>> rows;
    if (lines.empty()) return rows;
    const std::vector<std::string> header = splitFields(lines[0]);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> fields = splitFields(lines[i]);
        std::map<std::string, std::string> row;
        for (std::size_t c = 0; c < header.size() && c < fields.size(); ++c)
            row[header[c]] = fields[c];
        rows.push_back(row);
    }
    return rows;
}

struct ThreadShare {
    long long iterations;
    int ranges;
    long long first;
    std::string allowed;
};

// pi's threads in a team of 2, as the setting's placement record gives them.
std::vector<ThreadShare> piShares(const fs::path& setting) {
    std::vector<ThreadShare> shares;
    for (const auto& row : rowsOf(setting / "out_placement.csv"))
        if (row.at("benchmark") == "pi" && row.at("nbThreads") == "2")
            shares.push_back({std::stoll(row.at("iterations")), std::stoi(row.at("ranges")),
                              std::stoll(row.at("firstIteration")), row.at("allowedProcessors")});
    return shares;
}

bool sameShares(const std::vector<ThreadShare>& a, const std::vector<ThreadShare>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t t = 0; t < a.size(); ++t)
        if (a[t].iterations != b[t].iterations || a[t].ranges != b[t].ranges ||
            a[t].first != b[t].first)
            return false;
    return true;
}

// Every process whose command line names the directory: those a study left.
std::vector<std::string> processesNaming(const std::string& text) {
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::replace(line.begin(), line.end(), '\0', ' ');
        if (line.find(text) != std::string::npos && line.find("--vary") != std::string::npos)
            found.push_back(entry.path().filename().string() + ": " + line);
    }
    return found;
}

TEST(SettingsStudy, EachScheduleHasItsDirectoryAndDealsTheIterationsItsOwnWay) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome =
        runProcess(sweepSpec(scratch.path(), {"--benchmark", "pi", "--sizes", "64000,128000",
                                              "--threads", "2", "--runs", "3", "--vary", "schedule",
                                              "--json", "run.json", "--out", "study"}),
                   std::chrono::minutes(5));
    ASSERT_TRUE(outcome.exited && outcome.exitStatus == 0) << outcome.err;
    const fs::path study = scratch / "study";
    const std::vector<std::string> index = readLines(study / "out_settings.tsv");
    const std::vector<std::string> schedules{"static", "static,16", "dynamic,16", "dynamic,1024",
                                             "guided"};
    ASSERT_EQ(index.size(), 1 + schedules.size());
    std::vector<std::vector<ThreadShare>> shares;
    for (std::size_t i = 0; i < schedules.size(); ++i) {
        const std::string directory = "setting-" + std::to_string(i + 1);
        SCOPED_TRACE(directory);
        EXPECT_EQ(index[1 + i], "setting\t" + directory + "\tOMP_SCHEDULE=" + schedules[i]);
        const fs::path setting = study / directory;
        // A whole results directory: a row per cell, its runs, its own serial runs.
        EXPECT_EQ(rowsOf(setting / "out_pi.csv").size(), 2u);
        const auto runs = rowsOf(setting / "out_runs.csv");
        EXPECT_EQ(std::count_if(runs.begin(), runs.end(),
                                [](const auto& row) { return row.at("nbThreads") == "1"; }),
                  6);
        EXPECT_TRUE(fs::exists(setting / "out_environment.txt"));
        shares.push_back(piShares(setting));
        ASSERT_EQ(shares.back().size(), 2u);
        // 128000 steps are 4000 blocks of 32, every one taken once.
        EXPECT_EQ(shares.back()[0].iterations + shares.back()[1].iterations, 4000);
        // The JSON file of each setting names it.
        const std::string json =
            readFile(scratch / ("run-setting-" + std::to_string(i + 1) + ".json"));
        EXPECT_NE(json.find("\"omp_speedup_setting\": \"OMP_SCHEDULE=" + schedules[i] + "\""),
                  std::string::npos);
    }
    // static: two blocks, one a thread; static,16: 125 chunks of 16 blocks each.
    EXPECT_EQ(shares[0][0].ranges, 1);
    EXPECT_EQ(shares[0][1].first, 2000);
    EXPECT_EQ(shares[1][0].ranges, 125);
    EXPECT_EQ(shares[1][1].ranges, 125);
    EXPECT_FALSE(sameShares(shares[0], shares[2])) << "dynamic,16 dealt as static did";
    EXPECT_NE(outcome.err.find("setting-3  OMP_SCHEDULE=dynamic,16"), std::string::npos);
}

TEST(SettingsStudy, BindingAndWaitPolicyChangeWhereTheTeamRanAndHowItWaited) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome =
        runProcess(sweepSpec(scratch.path(), {"--benchmark", "pi", "--sizes", "64000", "--threads",
                                              "2", "--runs", "3", "--vary", "binding", "--vary",
                                              "OMP_WAIT_POLICY=active;passive", "--out", "study"}),
                   std::chrono::minutes(5));
    ASSERT_TRUE(outcome.exited && outcome.exitStatus == 0) << outcome.err;
    const fs::path study = scratch / "study";
    // bound-active, bound-passive, unbound-active, unbound-passive.
    std::vector<double> busy;
    for (int i = 1; i <= 4; ++i) {
        const fs::path setting = study / ("setting-" + std::to_string(i));
        const auto waits = rowsOf(setting / "out_waits.csv");
        ASSERT_EQ(waits.size(), 1u);
        busy.push_back(std::stod(waits[0].at("processorSeconds")) /
                       std::stod(waits[0].at("idleSeconds")));
        const std::vector<ThreadShare> threads = piShares(setting);
        ASSERT_EQ(threads.size(), 2u);
        const bool bound = i <= 2;
        const std::string environment = readFile(setting / "out_environment.txt");
        EXPECT_NE(environment.find(bound ? "binding choice: the user's (OMP_PROC_BIND=true)"
                                         : "binding choice: the user's (OMP_PROC_BIND=false)"),
                  std::string::npos)
            << environment;
        // libgomp binds each thread to a processor of its own; another runtime
        // places them its own way, which the record then shows.
        if (bound && openmpRuntimeName().rfind("libgomp", 0) == 0) {
            // One processor each, not the same one: unless the machine has one.
            EXPECT_EQ(threads[0].allowed.find(' '), std::string::npos);
            if (std::thread::hardware_concurrency() >= 2) {
                EXPECT_NE(threads[0].allowed, threads[1].allowed);
            }
        } else if (!bound && std::thread::hardware_concurrency() >= 2) {
            EXPECT_NE(threads[0].allowed.find(' '), std::string::npos) << threads[0].allowed;
        }
    }
    // A spinning thread uses its processor while the master sleeps; a
    // sleeping one does not.
    EXPECT_GT(busy[0], 0.05);
    EXPECT_GT(busy[0], busy[1]);
    EXPECT_GT(busy[2], busy[3]);
    EXPECT_LT(busy[1], 0.05);
}

TEST(SettingsStudy, TheSettingsOfACommandTakeTurnsRunByRun) {
    ScratchDirectory scratch;
    const std::string seen = (scratch / "seen.txt").string();
    const ProcessOutcome outcome =
        runProcess(sweepSpec(scratch.path(),
                             {"--shell", "--command", "echo \"$OMP_WAIT_POLICY\" >> '" + seen + "'",
                              "--threads", "2", "--runs", "4", "--vary",
                              "OMP_WAIT_POLICY=active;passive", "--out", "study"}),
                   std::chrono::minutes(5));
    ASSERT_TRUE(outcome.exited && outcome.exitStatus == 0) << outcome.err;
    const std::vector<std::string> runs = readLines(seen);
    // Each setting: an untimed run, then 4 timed runs, serial and team alike.
    EXPECT_EQ(std::count(runs.begin(), runs.end(), "active"), 10) << readFile(seen);
    EXPECT_EQ(std::count(runs.begin(), runs.end(), "passive"), 10);
    // A turn is one run: the settings alternate, but where one has finished
    // a measurement and waits for the other to finish it too.
    std::size_t longest = 0;
    for (std::size_t start = 0, end; start < runs.size(); start = end) {
        for (end = start; end < runs.size() && runs[end] == runs[start];) ++end;
        longest = std::max(longest, end - start);
    }
    EXPECT_LE(longest, 4u) << readFile(seen);
}

// A schedule reaches only a loop that leaves its schedule to the runtime: a
// kernel that does not say so is refused before anything is made.
TEST(SettingsStudy, RefusesToVaryTheScheduleOfAKernelThatDoesNotTakeIt) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome =
        runProcess(ProcessSpec{FAILING_KERNEL_SUBJECT_EXE,
                               {"--benchmark", "throws-in-team", "--threads", "2", "--vary",
                                "OMP_SCHEDULE=static;guided", "--out", "study"},
                               scratch.path(),
                               {},
                               runtimeVariables},
                   std::chrono::minutes(1));
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_EQ(
        splitLines(outcome.err).at(0),
        "omp-speedup-sweep: --vary OMP_SCHEDULE: the kernel throws-in-team does not declare "
        "schedule(runtime) (its schedule() does not return LoopSchedule::runtime), so the setting "
        "would not reach its loop; measure it with --benchmark of another kernel, or "
        "declare it");
    EXPECT_FALSE(fs::exists(scratch / "study"));
}

TEST(SettingsStudy, AnEndRequestLeavesEverySettingWholeAndNothingRunning) {
    for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal);
        ScratchDirectory scratch;
        Subprocess sweep(
            sweepSpec(scratch.path(),
                      {"--benchmark", "vector", "--sizes", "1000000:100000000:1000000", "--threads",
                       "2", "--runs", "3", "--vary", "OMP_SCHEDULE=static;guided", "--out",
                       // By its whole path, so that the processes it leaves can be told.
                       (scratch / "study").string()}));
        const fs::path last = scratch / "study" / "setting-2" / "out_vector.csv";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while ((!fs::exists(last) || readLines(last).size() < 2) && sweep.running() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(sweep.running()) << "the study ended before it could be stopped";
        sweep.kill(signal);
        const ProcessOutcome outcome = sweep.wait(std::chrono::minutes(2));
        if (signal != SIGKILL) {
            ASSERT_TRUE(outcome.exited) << outcome.err;
            EXPECT_EQ(outcome.exitStatus, 128 + signal) << outcome.err;
        }
        // The settings' processes end between runs, on their own when the
        // study was killed outright.
        const auto gone = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!processesNaming(scratch.path().string()).empty() &&
               std::chrono::steady_clock::now() < gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(processesNaming(scratch.path().string()), std::vector<std::string>{});
        for (const char* setting : {"setting-1", "setting-2"}) {
            for (const char* file : {"out_vector.csv", "out_runs.csv"}) {
                const std::string text = readFile(scratch / "study" / setting / file);
                ASSERT_FALSE(text.empty());
                EXPECT_EQ(text.back(), '\n') << setting << "/" << file;
            }
            // Whole measurements only: each row's runs are on record.
            EXPECT_EQ(rowsOf(scratch / "study" / setting / "out_runs.csv").size(),
                      6 * rowsOf(scratch / "study" / setting / "out_vector.csv").size());
        }
    }
}

}  // namespace
