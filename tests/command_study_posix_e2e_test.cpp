// omp-speedup-sweep --command: a small OpenMP program measured as whole
// processes, and the ways a user's program can fail a study.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "harness/result_formats.h"
#include "tests/support/csv_lines.h"
#include "tests/support/omp_speedup_process.h"
#include "tests/support/result_file_checks.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/subprocess.h"

namespace {

const std::string subject = COMMAND_STUDY_SUBJECT_EXE;

ProcessOutcome sweepIn(const std::filesystem::path& directory, std::vector<std::string> arguments) {
    return runProcess(ProcessSpec{OMP_SPEEDUP_SWEEP_EXE, std::move(arguments), directory, {}, {}},
                      std::chrono::minutes(1));
}

// The rows of out_runs.csv as "benchmark,size,nbThreads,run".
std::vector<std::string> runKeys(const std::filesystem::path& runsFile) {
    std::vector<std::string> keys;
    const std::vector<std::string> lines = readLines(runsFile);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> fields = splitFields(lines[i]);
        keys.push_back(fields[0] + "," + fields[1] + "," + fields[2] + "," + fields[3]);
    }
    return keys;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Two sizes, a team of 2, two runs each: every run a process of its own with
// the team in OMP_NUM_THREADS, each measurement after one untimed run, and the
// files of our loops in the command's name.
TEST(CommandStudy, MeasuresTheProgramAsWholeProcesses) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome =
        sweepIn(scratch.path(),
                {"--command", subject + " --size {size}", "--sizes", "1000,2000", "--threads", "2",
                 "--runs", "2", "--name", "loop", "--out", "res", "--command-output", "loop.txt"});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    const std::filesystem::path results = scratch / "res";
    const std::vector<std::string> rows = readLines(results / "out_loop.csv");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], vectorFileFormat.header());
    EXPECT_EQ(rows[1].substr(0, 7), "2,1000,");
    EXPECT_EQ(rows[2].substr(0, 7), "2,2000,");
    expectWholeRows(results / "out_loop.csv", 6);
    expectWholeRows(results / "out_runs.csv", 9);
    EXPECT_EQ(runKeys(results / "out_runs.csv"),
              (std::vector<std::string>{"loop,1000,1,1", "loop,1000,1,2", "loop,1000,2,1",
                                        "loop,1000,2,2", "loop,2000,1,1", "loop,2000,1,2",
                                        "loop,2000,2,1", "loop,2000,2,2"}));
    // The team the command formed is the one asked for: 1 for the serial runs.
    std::vector<std::string> expectedOutput;
    for (const char* size : {"1000", "2000"})
        for (const char* team : {"1", "2"})
            expectedOutput.insert(expectedOutput.end(), 3,
                                  std::string("threads=") + team + " size=" + size);
    EXPECT_EQ(readLines(scratch / "loop.txt"), expectedOutput);
    EXPECT_FALSE(contains(outcome.out, "threads="));
    EXPECT_FALSE(contains(outcome.err, "threads="));
    const std::vector<std::string> environment = readLines(results / "out_environment.txt");
    const std::vector<std::string> study(environment.end() - 6, environment.end());
    EXPECT_EQ(study, (std::vector<std::string>{"benchmarks: loop", "sizes: 1000,2000", "teams: 2",
                                               "runs: 2",
                                               "command: " + subject + " --size {size}",
                                               "build of loop: unknown (the command's own)"}));

    // The report reads the study as a command's: whole processes, no limit
    // it cannot explain.
    const ProcessOutcome report =
        runProcess(ProcessSpec{OMP_SPEEDUP_REPORT_EXE, {"res"}, scratch.path(), {}, {}},
                   std::chrono::minutes(1));
    ASSERT_EQ(report.exitStatus, 0) << report.err;
    EXPECT_TRUE(contains(report.out, "command loop: res/out_loop.csv, 2 measurements"))
        << report.out;
    EXPECT_TRUE(contains(report.out, "note: loop is the command \"" + subject +
                                         " --size {size}\" measured as whole processes"))
        << report.out;
    EXPECT_FALSE(contains(report.out, "fork/join:")) << report.out;
}

// The processor time on record is the command's, reaped with it, not that of
// the study, which only waited: a loop of 20 million steps costs more than
// 5 ms of it in any team, where the waiting costs next to nothing.
TEST(CommandStudy, TheProcessorTimeOnRecordIsTheCommands) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome =
        sweepIn(scratch.path(), {"--command", subject + " --size 20000000", "--threads", "2",
                                 "--runs", "2", "--name", "busy", "--json", "busy.json"});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    const std::string json = readFile(scratch / "busy.json");
    const std::regex cpuTime("\"cpu_time\": ([0-9.e+]+)");
    std::size_t nbTimes = 0;
    for (auto match = std::sregex_iterator(json.begin(), json.end(), cpuTime);
         match != std::sregex_iterator(); ++match, ++nbTimes)
        EXPECT_GE(std::stod((*match)[1]), 5e6) << (*match)[0];
    EXPECT_EQ(nbTimes, 6u);  // two runs and their median, serial and the team's
    EXPECT_TRUE(contains(json, "\"cpu_time_source\": \"user and system time of the command"));
}

// Without {size} there is one nominal size, and the files take the program's
// name.
TEST(CommandStudy, AProgramWithoutASizeIsMeasuredAtOneNominalSize) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome =
        sweepIn(scratch.path(), {"--command", subject, "--threads", "2:3", "--runs", "1"});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    const std::vector<ResultRow> rows = readResultRows(scratch / "out_command_study_subject.csv");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].size, 1);
    EXPECT_EQ(rows[0].nbThreads, 2);
    EXPECT_EQ(rows[1].nbThreads, 3);
    EXPECT_EQ(
        runKeys(scratch / "out_runs.csv"),
        (std::vector<std::string>{"command_study_subject,1,1,1", "command_study_subject,1,2,1",
                                  "command_study_subject,1,3,1"}));
}

// The third measurement fails: the two before it stay whole in the files,
// the message names the command, its team and its status.
TEST(CommandStudy, AFailingCommandStopsTheStudyWithItsStatusNamed) {
    ScratchDirectory scratch;
    const std::string command = subject + " --size {size} --fail-at 2000:3";
    const ProcessOutcome outcome =
        sweepIn(scratch.path(), {"--command", command, "--sizes", "1000,2000", "--threads", "2",
                                 "--runs", "2", "--name", "loop"});
    EXPECT_EQ(outcome.exitStatus, 1);
    const std::vector<std::string> lines = programMessages(outcome.err);
    ASSERT_EQ(lines.size(), 2u) << outcome.err;
    EXPECT_EQ(lines[0], "omp-speedup-sweep: the command \"" + command +
                            "\" (serial runs, OMP_NUM_THREADS=1, size 2000) exited with status 3");
    EXPECT_EQ(lines[1],
              "omp-speedup-sweep: the study stopped: the files hold 2 of the 4 measurements, up "
              "to loop/size:1000/threads:2");
    EXPECT_EQ(readLines(scratch / "out_loop.csv").size(), 2u);
    EXPECT_EQ(runKeys(scratch / "out_runs.csv"),
              (std::vector<std::string>{"loop,1000,1,1", "loop,1000,1,2", "loop,1000,2,1",
                                        "loop,1000,2,2"}));
    expectWholeRows(scratch / "out_runs.csv", 9);
}

// Whether a process is gone (or a zombie no one has reaped yet).
bool processEnded(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

long pidIn(const std::filesystem::path& file) {
    std::ifstream in(file);
    long pid = 0;
    in >> pid;
    return pid;
}

bool endsWithin(long pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!processEnded(pid)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Through a shell that starts two hanging programs: the timeout ends the
// shell and both, its whole process group.
TEST(CommandStudy, ACommandPastItsTimeoutIsEndedWithItsGroup) {
    ScratchDirectory scratch;
    const std::string command =
        subject + " --hang first.pid & " + subject + " --hang second.pid; wait";
    const auto started = std::chrono::steady_clock::now();
    const ProcessOutcome outcome =
        sweepIn(scratch.path(), {"--shell", "--command", command, "--timeout", "1", "--threads",
                                 "2", "--runs", "1", "--name", "hang"});
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    EXPECT_EQ(outcome.exitStatus, 1);
    const std::vector<std::string> lines = programMessages(outcome.err);
    ASSERT_EQ(lines.size(), 2u) << outcome.err;
    EXPECT_EQ(lines[0], "omp-speedup-sweep: the command \"" + command +
                            "\" (serial runs, OMP_NUM_THREADS=1, size 1) ran past the --timeout "
                            "of 1 s and was ended with its process group");
    EXPECT_EQ(lines[1], "omp-speedup-sweep: the study stopped before the first measurement");
    EXPECT_EQ(readLines(scratch / "out_hang.csv").size(), 1u);
    for (const char* file : {"first.pid", "second.pid"}) {
        SCOPED_TRACE(file);
        const long pid = pidIn(scratch / file);
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(endsWithin(pid, std::chrono::seconds(5)));
    }
}

// Megabytes on the command's standard output go to its file, or nowhere:
// never into ours.
TEST(CommandStudy, ACommandsOutputNeverMixesWithOurs) {
    constexpr std::uintmax_t megabytes = 4;
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "--command-output" : "discarded");
        ScratchDirectory scratch;
        std::vector<std::string> arguments{
            "--command", subject + " --megabytes 4", "--threads", "2", "--runs", "1", "--name",
            "chatty"};
        if (kept) {
            // A file from before is emptied first.
            std::ofstream(scratch / "chatty.txt") << "an earlier study\n";
            arguments.insert(arguments.end(), {"--command-output", "chatty.txt"});
        }
        const ProcessOutcome outcome = sweepIn(scratch.path(), arguments);
        ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
        EXPECT_LT(outcome.out.size() + outcome.err.size(), 16384u);
        EXPECT_FALSE(contains(outcome.out, "xxxx"));
        EXPECT_FALSE(contains(outcome.err, "xxxx"));
        EXPECT_FALSE(contains(outcome.err, "megabytes written"));
        EXPECT_EQ(readLines(scratch / "out_chatty.csv").size(), 2u);
        if (kept) {
            // Four runs, the serial and the team's, each after an untimed one,
            // their standard output and error in the one file.
            const std::size_t lines = std::string("threads=1 size=1000\n").size() +
                                      std::string("megabytes written\n").size();
            EXPECT_EQ(std::filesystem::file_size(scratch / "chatty.txt"),
                      4 * (megabytes * 1024 * 1024 + lines));
        } else {
            EXPECT_FALSE(std::filesystem::exists(scratch / "chatty.txt"));
        }
    }
}

// A program that is not there, or not a program, fails before the first row
// with the system's reason.
TEST(CommandStudy, AProgramThatCannotStartFailsBeforeTheFirstRow) {
    struct Case {
        std::string program;
        std::string reason;
    };
    ScratchDirectory scratch;
    std::ofstream(scratch / "data.txt") << "not a program\n";
    for (const Case& c : {Case{"no-such-program-anywhere", "No such file or directory"},
                          Case{(scratch / "data.txt").string(), "Permission denied"}}) {
        SCOPED_TRACE(c.program);
        const ProcessOutcome outcome =
            sweepIn(scratch.path(), {"--command", c.program, "--threads", "2", "--runs", "1",
                                     "--name", "missing", "--out", "res"});
        EXPECT_EQ(outcome.exitStatus, 1);
        const std::vector<std::string> lines = programMessages(outcome.err);
        ASSERT_EQ(lines.size(), 2u) << outcome.err;
        EXPECT_EQ(lines[0], "omp-speedup-sweep: cannot start " + c.program + ": " + c.reason);
        EXPECT_EQ(readLines(scratch / "res" / "out_missing.csv").size(), 1u);
        EXPECT_EQ(readLines(scratch / "res" / "out_runs.csv").size(), 1u);
    }
}

// Without --shell the words go to the program as they are; with it the shell
// reads them, variables and all.
TEST(CommandStudy, OnlyTheShellReadsWhatAShellWould) {
    struct Case {
        bool shell;
        std::string command;
        std::vector<std::string> firstLines;
    };
    const Case cases[] = {
        {false,
         subject + " '$OMP_NUM_THREADS' \"a b\" c\\ d",
         {"arg=$OMP_NUM_THREADS", "arg=a b", "arg=c d", "threads=1 size=1000"}},
        {true, "echo team=$OMP_NUM_THREADS | cat", {"team=1", "team=1", "team=2", "team=2"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ScratchDirectory scratch;
        std::vector<std::string> arguments{"--command",        c.command,  "--threads", "2",
                                           "--runs",           "1",        "--name",    "words",
                                           "--command-output", "words.txt"};
        if (c.shell) arguments.push_back("--shell");
        const ProcessOutcome outcome = sweepIn(scratch.path(), arguments);
        ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
        const std::vector<std::string> lines = readLines(scratch / "words.txt");
        ASSERT_GE(lines.size(), c.firstLines.size());
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + c.firstLines.size()),
                  c.firstLines);
        const std::vector<std::string> environment = readLines(scratch / "out_environment.txt");
        EXPECT_EQ(std::count(environment.begin(), environment.end(), "command shell: /bin/sh -c"),
                  c.shell ? 1 : 0);
    }
}

// Ctrl-C while the command runs ends it and the study, as between runs.
TEST(CommandStudy, CtrlCEndsTheRunningCommandAndTheStudy) {
    ScratchDirectory scratch;
    Subprocess sweep(
        ProcessSpec{OMP_SPEEDUP_SWEEP_EXE,
                    {"--command", subject + " --hang " + (scratch / "hang.pid").string(),
                     "--threads", "2", "--runs", "1", "--name", "hang"},
                    scratch.path(),
                    {},
                    {}});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pidIn(scratch / "hang.pid") <= 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const long pid = pidIn(scratch / "hang.pid");
    ASSERT_GT(pid, 0);
    sweep.kill(SIGINT);
    const ProcessOutcome outcome = sweep.wait(std::chrono::seconds(20));
    EXPECT_EQ(outcome.exitStatus, 130);
    const std::vector<std::string> lines = programMessages(outcome.err);
    ASSERT_EQ(lines.size(), 2u) << outcome.err;
    EXPECT_TRUE(contains(lines[0], "(serial runs, OMP_NUM_THREADS=1, size 1) was ended by Ctrl-C"))
        << lines[0];
    EXPECT_EQ(lines[1], "omp-speedup-sweep: interrupted before the first measurement");
    EXPECT_TRUE(endsWithin(pid, std::chrono::seconds(5)));
}

// Misuse is status 2 before anything is written or created.
TEST(CommandStudy, MisuseWritesNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {"--command", ""},
        {"--command", subject, "--benchmark", "pi"},
        {"--command", subject, "--timeout", "0"},
        {"--command", subject, "--timeout", "soon"},
        {"--command", subject, "--name", "a/b"},
        {"--command", subject, "--name", "runs"},
        {"--command", subject, "--command-output", "res/out_runs.csv"},
        {"--command", subject, "--name", "x", "--command-output", "res/out_x.csv"},
        {"--command", subject, "--json", "r.json", "--command-output", "r.json"},
        // --json must not take the command's own file, under any spelling.
        {"--command", subject, "--name", "x", "--json", "res/out_x.csv"},
        {"--command", subject, "--name", "x", "--json", "res/./sub/../out_x.csv"},
        {"--command", subject, "--json", "res/out_command_study_subject.csv"},
        {"--command", "\"\""},
        {"--command", "'' --size 3"},
        {"--shell", "--command", "'' \"\""},
        {"--timeout", "3"},
    };
    for (std::vector<std::string> arguments : cases) {
        SCOPED_TRACE(arguments.back());
        ScratchDirectory scratch;
        arguments.insert(arguments.end(), {"--out", "res"});
        const ProcessOutcome outcome = sweepIn(scratch.path(), arguments);
        EXPECT_EQ(outcome.exitStatus, 2);
        EXPECT_TRUE(contains(outcome.err, "usage: omp-speedup-sweep"));
        EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
    }
}

// The pids in every file of the directory whose name starts with prefix.
std::vector<long> pidsInFiles(const std::filesystem::path& directory, const std::string& prefix) {
    std::vector<long> pids;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.path().filename().string().compare(0, prefix.size(), prefix) == 0)
            pids.push_back(pidIn(entry.path()));
    return pids;
}

// Waits until the file holds a pid; 0 when it does not within the limit.
long pidOnceWritten(const std::filesystem::path& file, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (pidIn(file) <= 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return pidIn(file);
}

// Whatever ends the study (Ctrl-C, kill's SIGTERM, a closed terminal's
// SIGHUP) ends the command's whole group, the shell's children too, while
// the rows measured before stay whole; the status is the shell's for the
// signal.
TEST(CommandStudy, ARequestToEndEndsTheCommandsWholeGroup) {
    struct Case {
        int signal;
        std::string cause;  // as the messages name it
        std::string stopped;
    };
    const Case cases[] = {{SIGINT, "Ctrl-C", "interrupted"},
                          {SIGTERM, "SIGTERM", "interrupted by SIGTERM"},
                          {SIGHUP, "SIGHUP", "interrupted by SIGHUP"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        ScratchDirectory scratch;
        // Size 1 is measured; at size 2 the shell starts two programs that
        // never end and waits for them.
        const std::string command = "test {size} = 1 || { " + subject + " --hang first.pid & " +
                                    subject + " --hang second.pid; wait; }";
        Subprocess sweep(ProcessSpec{OMP_SPEEDUP_SWEEP_EXE,
                                     {"--shell", "--command", command, "--sizes", "1,2",
                                      "--threads", "2", "--runs", "1", "--name", "hang"},
                                     scratch.path(),
                                     {},
                                     {}});
        const long first = pidOnceWritten(scratch / "first.pid", std::chrono::seconds(20));
        const long second = pidOnceWritten(scratch / "second.pid", std::chrono::seconds(20));
        ASSERT_GT(first, 0);
        ASSERT_GT(second, 0);
        sweep.kill(c.signal);
        const ProcessOutcome outcome = sweep.wait(std::chrono::seconds(20));
        EXPECT_TRUE(endsWithin(first, std::chrono::seconds(5)));
        EXPECT_TRUE(endsWithin(second, std::chrono::seconds(5)));
        for (const long pid : {first, second})
            if (!processEnded(pid)) kill(static_cast<pid_t>(pid), SIGKILL);
        EXPECT_EQ(outcome.exitStatus, 128 + c.signal);
        const std::vector<std::string> lines = programMessages(outcome.err);
        ASSERT_EQ(lines.size(), 2u) << outcome.err;
        EXPECT_TRUE(
            contains(lines[0], "(serial runs, OMP_NUM_THREADS=1, size 2) was ended by " + c.cause))
            << lines[0];
        EXPECT_EQ(lines[1], "omp-speedup-sweep: " + c.stopped +
                                ": the files hold 2 of the 4 measurements, up to "
                                "hang/size:1/threads:2");
        EXPECT_EQ(readLines(scratch / "out_hang.csv").size(), 2u);
        expectWholeRows(scratch / "out_hang.csv", 6);
        EXPECT_EQ(runKeys(scratch / "out_runs.csv"),
                  (std::vector<std::string>{"hang,1,1,1", "hang,1,2,1"}));
    }
}

// A run that leaves a background process behind: the process is ended with
// the run, not left to run into the next runs and past the study.
TEST(CommandStudy, WhatARunLeavesInItsGroupEndsWithIt) {
    ScratchDirectory scratch;
    // Each run's shell waits until its background program has said who it is.
    const std::string command = "(" + subject +
                                " --hang left.$$.pid &) ; while [ ! -s left.$$.pid ]; do sleep "
                                "0.01; done; echo x";
    const ProcessOutcome outcome = sweepIn(
        scratch.path(),
        {"--shell", "--command", command, "--threads", "2", "--runs", "1", "--name", "leaves"});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    const std::vector<long> pids = pidsInFiles(scratch.path(), "left.");
    // The serial runs and the team's, each after an untimed one.
    EXPECT_EQ(pids.size(), 4u);
    for (const long pid : pids) {
        SCOPED_TRACE(pid);
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(endsWithin(pid, std::chrono::seconds(5)));
        if (!processEnded(pid)) kill(static_cast<pid_t>(pid), SIGKILL);
    }
}

// A command that stops (SIGSTOP, or the terminal's SIGTSTP) would wait for
// ever for someone to continue it: it is a failure, named as such, and ended.
TEST(CommandStudy, AStoppedCommandIsAFailureNamedAsSuch) {
    for (const int signal : {SIGSTOP, SIGTSTP}) {
        const std::string name = signal == SIGSTOP ? "STOP" : "TSTP";
        SCOPED_TRACE(name);
        ScratchDirectory scratch;
        const std::string command = "echo $$ > stopped.pid; kill -" + name + " $$";
        const ProcessOutcome outcome =
            runProcess(ProcessSpec{OMP_SPEEDUP_SWEEP_EXE,
                                   {"--shell", "--command", command, "--threads", "2", "--runs",
                                    "1", "--name", "stops"},
                                   scratch.path(),
                                   {},
                                   {}},
                       std::chrono::seconds(20));
        const long pid = pidIn(scratch / "stopped.pid");
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(endsWithin(pid, std::chrono::seconds(5)));
        if (!processEnded(pid)) kill(static_cast<pid_t>(pid), SIGKILL);
        EXPECT_FALSE(outcome.timedOut);
        EXPECT_EQ(outcome.exitStatus, 1);
        const std::vector<std::string> lines = programMessages(outcome.err);
        ASSERT_EQ(lines.size(), 2u) << outcome.err;
        EXPECT_TRUE(contains(lines[0],
                             "(serial runs, OMP_NUM_THREADS=1, size 1) was stopped by "
                             "signal " +
                                 std::to_string(signal) + " ("))
            << lines[0];
        EXPECT_TRUE(contains(lines[0], "and was ended with its process group")) << lines[0];
        EXPECT_EQ(lines[1], "omp-speedup-sweep: the study stopped before the first measurement");
    }
}

// A command killed by a signal (a crash, the memory killer) failed: its time
// never goes into a median.
TEST(CommandStudy, ACommandKilledByASignalIsAFailedRun) {
    for (const int signal : {SIGKILL, SIGSEGV}) {
        SCOPED_TRACE(signal);
        ScratchDirectory scratch;
        const std::string command = "kill -" + std::to_string(signal) + " $$";
        const ProcessOutcome outcome = sweepIn(
            scratch.path(),
            {"--shell", "--command", command, "--threads", "2", "--runs", "1", "--name", "crash"});
        EXPECT_EQ(outcome.exitStatus, 1);
        const std::vector<std::string> lines = programMessages(outcome.err);
        ASSERT_EQ(lines.size(), 2u) << outcome.err;
        EXPECT_TRUE(contains(lines[0],
                             "(serial runs, OMP_NUM_THREADS=1, size 1) was killed by "
                             "signal " +
                                 std::to_string(signal) + " ("))
            << lines[0];
        EXPECT_EQ(readLines(scratch / "out_crash.csv").size(), 1u);
        EXPECT_EQ(readLines(scratch / "out_runs.csv").size(), 1u);
    }
}

// An OMP_NUM_THREADS the user exported is replaced, not joined: the command
// sees the team's, once.
TEST(CommandStudy, AnExportedTeamSizeGivesWayToTheTeams) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome =
        runProcess(ProcessSpec{OMP_SPEEDUP_SWEEP_EXE,
                               {"--command", "env", "--threads", "2", "--runs", "1", "--name",
                                "env", "--command-output", "env.txt"},
                               scratch.path(),
                               {{"OMP_NUM_THREADS", "7"}},
                               {}},
                   std::chrono::minutes(1));
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    std::vector<std::string> teams;
    for (const std::string& line : readLines(scratch / "env.txt"))
        if (line.compare(0, 16, "OMP_NUM_THREADS=") == 0) teams.push_back(line);
    EXPECT_EQ(teams, (std::vector<std::string>{"OMP_NUM_THREADS=1", "OMP_NUM_THREADS=1",
                                               "OMP_NUM_THREADS=2", "OMP_NUM_THREADS=2"}));
}

// A named pipe as the command's output would block the study, before its
// first run, until someone reads it: refused before anything is written.
TEST(CommandStudy, ANamedPipeForTheOutputIsRefused) {
    ScratchDirectory scratch;
    ASSERT_EQ(mkfifo((scratch / "pipe").c_str(), 0600), 0);
    const ProcessOutcome outcome =
        runProcess(ProcessSpec{OMP_SPEEDUP_SWEEP_EXE,
                               {"--command", subject, "--threads", "2", "--runs", "1",
                                "--command-output", "pipe", "--out", "res"},
                               scratch.path(),
                               {},
                               {}},
                   std::chrono::seconds(20));
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_TRUE(contains(outcome.err, "--command-output: " + (scratch / "pipe").string() +
                                          " is a named pipe, not a file"))
        << outcome.err;
    EXPECT_FALSE(std::filesystem::exists(scratch / "res"));
}

// A failing command's text reaches the terminal escaped, as in the record:
// no escape sequence or bell of its own.
TEST(CommandStudy, AFailingCommandIsNamedEscaped) {
    ScratchDirectory scratch;
    const std::string command = "exit 3 # \x1b[2J\a";
    const ProcessOutcome outcome = sweepIn(
        scratch.path(),
        {"--shell", "--command", command, "--threads", "2", "--runs", "1", "--name", "hostile"});
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.err.find('\x1b'), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find('\a'), std::string::npos) << outcome.err;
    EXPECT_TRUE(contains(outcome.err, "the command \"exit 3 # \\x1b[2J\\x07\" (serial runs"))
        << outcome.err;
}

// A study killed during a revisit, after the serial runs were taken up again:
// the rows must stand on the serial runs out_runs.csv holds, not on the first
// turn's. The command counts its calls and kills the study at the team's
// first timed revisit run: calls 1-6 the serial runs (the first untimed),
// 7-12 the team's, 13-18 the serial revisit, 19 the team's untimed run.
TEST(CommandStudy, AKillDuringTheRevisitsLeavesNoRowOnTheOldSerialMedian) {
    ScratchDirectory scratch;
    const std::string counter = (scratch / "calls").string();
    const std::string command =
        "n=$(cat '" + counter + "' 2>/dev/null || echo 0); n=$((n + 1)); echo $n >'" + counter +
        "'; if [ $n -eq 20 ]; then kill -KILL $PPID; sleep 1; fi; "
        "if [ $n -gt 12 ]; then sleep 0.005; elif [ $((n % 2)) -eq 0 ]; then sleep 0.03; "
        "else sleep 0.01; fi";
    const ProcessOutcome outcome =
        sweepIn(scratch.path(), {"--shell", "--command", command, "--name", "noisy", "--threads",
                                 "2", "--runs", "5", "--precision", "1", "--max-runs", "5"});
    ASSERT_FALSE(outcome.exited) << outcome.err;
    EXPECT_EQ(outcome.signal, SIGKILL);
    std::vector<double> serial;
    std::vector<double> team;
    const std::vector<std::string> runs = readLines(scratch / "out_runs.csv");
    for (std::size_t i = 1; i < runs.size(); ++i) {
        const std::vector<std::string> fields = splitFields(runs[i]);
        (fields[2] == "1" ? serial : team).push_back(std::stod(fields[4]));
    }
    ASSERT_EQ(serial.size(), 10u) << "the serial revisit is on record";
    ASSERT_EQ(team.size(), 5u) << "the team's revisit is not";
    const auto medianOf = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    };
    const std::vector<std::string> rows = readLines(scratch / "out_noisy.csv");
    ASSERT_GE(rows.size(), 2u);
    const std::vector<std::string> last = splitFields(rows.back());
    EXPECT_NEAR(std::stod(last[3]), medianOf(serial) / medianOf(team),
                1e-3 * medianOf(serial) / medianOf(team))
        << rows.back();
}

}  // namespace

// Under OMP_PROC_BIND the runtime binds the study's own thread to one place
// before main; a command started from it must still see every processor the
// study was started with, or each of its teams would run on that one place.
TEST(CommandStudy, ABoundStudyStartsItsCommandsOnEveryProcessor) {
    if (!std::filesystem::exists("/proc/self/status")) GTEST_SKIP() << "no /proc/self/status";
    std::vector<std::string> allowed;
    for (const char* binding : {"false", "true"}) {
        SCOPED_TRACE(binding);
        ScratchDirectory scratch;
        const ProcessOutcome outcome = runProcess(
            ProcessSpec{OMP_SPEEDUP_SWEEP_EXE,
                        {"--command", "grep Cpus_allowed_list: /proc/self/status", "--threads", "2",
                         "--runs", "1", "--name", "cpus", "--command-output", "cpus.txt"},
                        scratch.path(),
                        {{"OMP_PROC_BIND", binding}},
                        {"OMP_PLACES"}},
            std::chrono::minutes(1));
        ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
        const std::vector<std::string> lines = readLines(scratch / "cpus.txt");
        ASSERT_EQ(lines.size(), 4u);  // the serial runs and the team's, each after a warm-up
        for (const std::string& line : lines) EXPECT_EQ(line, lines[0]);
        allowed.push_back(lines[0]);
    }
    EXPECT_EQ(allowed[1], allowed[0]);
}
