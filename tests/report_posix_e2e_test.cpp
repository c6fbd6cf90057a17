// The real omp-speedup-report against what a careless or hostile neighbour can
// leave in a results directory, a gnuplot that misbehaves, and limits on the
// process: staged with links, FIFOs, devices, signals, another user and
// shell scripts standing in for gnuplot.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/input_files.h"
#include "harness/temporary_directory.h"
#include "report/charts/benchmark_charts.h"
#include "report/charts/chart_drawing.h"
#include "tests/report_fixture.h"
#include "tests/support/csv_lines.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/subprocess.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

void writeFile(const fs::path& file, const std::string& content) {
    std::ofstream(file, std::ios::binary) << content;
}

// A shell script named gnuplot in `bin`, to be put first on PATH.
void fakeGnuplot(const fs::path& bin, const std::string& body) {
    fs::create_directories(bin);
    writeFile(bin / "gnuplot", "#!/bin/sh\n" + body);
    fs::permissions(bin / "gnuplot", fs::perms::owner_all | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
}

// Draws every chart the report asks for, as files of one line, beside the
// script it is given.
std::string drawingEveryChart() {
    std::string names;
    for (const char* benchmark : {"vector", "pi"})
        for (const auto& chart : chartNames)
            for (const char* type : {".png", ".svg"})
                names += std::string(" ") + benchmark + "_" + chart + type;
    return "work=$(dirname \"$1\")\nfor f in" + names +
           "; do echo \"new $f\" > \"$work/$f\"; done\n";
}

std::vector<std::string> chartFileNames() {
    std::vector<std::string> names;
    for (const char* benchmark : {"vector", "pi"})
        for (const auto& chart : chartNames)
            for (const char* type : {".png", ".svg"})
                names.push_back(std::string(benchmark) + "_" + chart + type);
    return names;
}

std::pair<std::string, std::string> pathOnly(const fs::path& bin) {
    return {"PATH", bin.string() + ":/usr/bin:/bin"};
}

// Whether a process is gone (a zombie nobody reaps yet counts as gone).
bool processGone(pid_t pid) {
    if (kill(pid, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

bool waitUntilGone(pid_t pid) {
    for (int i = 0; i < 500 && !processGone(pid); ++i) std::this_thread::sleep_for(20ms);
    return processGone(pid);
}

bool waitForFile(const fs::path& file, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(file) && fs::file_size(file) > 0) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// Someone else's file, planted links pointing at it: the report, run by the
// file's owner (root, in CI), must write through none of them. A link at the
// chart's own name is replaced, never followed.
TEST(ReportOutputs, PlantedLinksAreNeverWrittenThrough) {
    ScratchDirectory scratch;
    const auto results = scratch / "results";
    copyReportFixture(results);
    fakeGnuplot(scratch / "bin", drawingEveryChart());
    const auto secret = scratch / "secret";
    const auto other = scratch / "other-secret";
    writeFile(secret, "root's own\n");
    writeFile(other, "another of root's own\n");
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    for (const auto& name : chartFileNames()) {
        fs::create_symlink(secret, results / (name + ".part"));
        fs::create_symlink(other, results / name);
    }

    const ProcessOutcome outcome =
        runReportIn(scratch.path(), {"results"}, {pathOnly(scratch / "bin")});
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(readFile(secret), "root's own\n");
    EXPECT_EQ(readFile(other), "another of root's own\n");
    EXPECT_EQ(fs::status(secret).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    for (const auto& name : chartFileNames()) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(results / name))) << name;
        EXPECT_EQ(readFile(results / name), "new " + name + "\n");
        // The planted link is left as it was, unused.
        EXPECT_TRUE(fs::is_symlink(results / (name + ".part"))) << name;
    }
    // Nothing staged is left behind.
    for (const auto& entry : fs::directory_iterator(results)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0) {
            EXPECT_TRUE(fs::is_symlink(entry.symlink_status())) << name;
        }
    }
}

// A new file is new: an entry of that name, a link above all, is never opened.
TEST(ReportOutputs, ANewFileIsNeverAnExistingOne) {
    ScratchDirectory scratch;
    const auto secret = scratch / "secret";
    writeFile(secret, "kept\n");
    fs::create_symlink(secret, scratch / "link");
    fs::create_symlink(scratch / "nowhere", scratch / "dangling");
    EXPECT_EQ(writeNewFile(scratch / "link", "written\n"), "exists");
    EXPECT_EQ(writeNewFile(scratch / "dangling", "written\n"), "exists");
    EXPECT_EQ(writeNewFile(secret, "written\n"), "exists");
    EXPECT_EQ(readFile(secret), "kept\n");
    EXPECT_FALSE(fs::exists(scratch / "nowhere"));
    EXPECT_EQ(writeNewFile(scratch / "fresh", "written\n"), "");
    EXPECT_EQ(readFile(scratch / "fresh"), "written\n");
}

// Under umask 000 a directory made with the usual mode is open to everyone
// until it is changed; the report's is private from the moment it exists.
TEST(ReportOutputs, TheWorkDirectoryIsPrivateFromTheStart) {
    ScratchDirectory scratch;
    const mode_t previous = umask(0);
    const std::string problem = makePrivateDirectory(scratch / "made");
    std::string again = makePrivateDirectory(scratch / "made");
    umask(previous);
    ASSERT_EQ(problem, "");
    EXPECT_EQ(again, "exists");
    struct stat info {};
    ASSERT_EQ(stat((scratch / "made").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    // And the temporary directory is made that way, under an empty TMPDIR too.
    umask(0);
    setenv("TMPDIR", scratch.path().c_str(), 1);
    {
        const TemporaryDirectory work("mode-");
        ASSERT_EQ(stat(work.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u);
        EXPECT_EQ(work.path().parent_path(), scratch.path());
    }
    setenv("TMPDIR", "", 1);
    EXPECT_EQ(temporaryParent(), fs::path("/tmp"));
    unsetenv("TMPDIR");
    umask(previous);
}

struct NotARegularFile {
    const char* description;
    const char* file;
    const char* what;  // how the report names what it found
    void (*make)(const fs::path& entry);
};

void PrintTo(const NotARegularFile& c, std::ostream* out) { *out << c.description; }

class OnlyRegularFiles : public ::testing::TestWithParam<NotARegularFile> {};

// A FIFO would keep the report waiting for a writer; /dev/zero would feed it
// without end. Each is named for what it is, and nothing else is read.
TEST_P(OnlyRegularFiles, AreReadAndAnythingElseIsNamed) {
    const NotARegularFile& c = GetParam();
    ScratchDirectory scratch;
    const auto results = scratch / "results";
    copyReportFixture(results);
    copyEnvironmentFixture(results);
    fs::remove(results / c.file);
    c.make(results / c.file);

    const ProcessOutcome outcome = runReportIn(scratch.path(), {"results"});
    ASSERT_TRUE(outcome.exited) << "still waiting after a minute";
    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_EQ(outcome.err, "omp-speedup-report: results/" + std::string(c.file) + ": " + c.what +
                               ", not a regular file: only regular files are read\n");
    EXPECT_EQ(outcome.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Report, OnlyRegularFiles,
    ::testing::Values(
        NotARegularFile{"FifoAsPiFile", "out_pi.csv", "a FIFO",
                        [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        NotARegularFile{"FifoAsRunsFile", "out_runs.csv", "a FIFO",
                        [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        NotARegularFile{"FifoAsEnvironmentFile", "out_environment.txt", "a FIFO",
                        [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        NotARegularFile{"EndlessDeviceAsRunsFile", "out_runs.csv", "a character device",
                        [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        NotARegularFile{"DirectoryAsVectorFile", "out_vector.csv", "a directory",
                        [](const fs::path& p) { fs::create_directory(p); }}),
    [](const auto& info) { return std::string(info.param.description); });

// Only a missing runs or environment file is absent: one that is there but
// cannot be read is an error, not a reason to report without it.
TEST(ReportInputs, AnOptionalFileThatCannotBeReadIsAnError) {
    struct Case {
        const char* file;
        bool loop;  // a loop of links, else a link to nothing
        const char* reason;
    };
    const Case cases[] = {
        {"out_runs.csv", true, "cannot open: Too many levels of symbolic links"},
        {"out_environment.txt", true, "cannot open: Too many levels of symbolic links"},
        {"out_runs.csv", false, "cannot open: a link to nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ScratchDirectory scratch;
        copyReportFixture(scratch.path());
        copyEnvironmentFixture(scratch.path());
        fs::remove(scratch / c.file);
        if (c.loop) {
            fs::create_symlink("loop-b", scratch / "loop-a");
            fs::create_symlink("loop-a", scratch / "loop-b");
            fs::create_symlink("loop-a", scratch / c.file);
        } else {
            fs::create_symlink("gone", scratch / c.file);
        }
        const ProcessOutcome outcome =
            runReportIn(scratch.path(), {}, {pathOnly(scratch / "none")});
        EXPECT_EQ(outcome.exitStatus, 2);
        EXPECT_EQ(outcome.err,
                  "omp-speedup-report: " + std::string(c.file) + ": " + c.reason + "\n");
        EXPECT_EQ(outcome.out, "");
    }
}

// Runs the report as a user other than the one who made the files: nobody,
// when the tests run as root; the tests' own user otherwise.
ProcessOutcome runReportAsAnotherUser(const fs::path& directory,
                                      const std::vector<std::string>& arguments) {
    std::vector<std::string> words = arguments;
    std::string program = OMP_SPEEDUP_REPORT_EXE;
    if (geteuid() == 0) {
        words.insert(words.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", "--",
                                     OMP_SPEEDUP_REPORT_EXE});
        program = "/usr/bin/setpriv";
    }
    return runProcess(ProcessSpec{program, words, directory, {{"PATH", "/nonexistent"}}, {}}, 1min);
}

// What stops the report from reading DIR, in words that are true of it.
TEST(ReportAsAnotherUser, SaysWhyItCannotReadTheDirectory) {
    if (geteuid() == 0 && !fs::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "no setpriv to drop root's privileges";
    ScratchDirectory scratch;
    // Every user may pass through the scratch directory to what it holds.
    fs::permissions(scratch.path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    struct Case {
        const char* directory;
        fs::perms mode;        // of the directory itself
        fs::perms parentMode;  // of the directory holding it
        std::string err;
    };
    const fs::perms open = fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec;
    const Case cases[] = {
        {"closed", fs::perms::owner_all, open,
         "omp-speedup-report: closed: cannot enter the directory: Permission denied\n"},
        {"hidden/results", open, fs::perms::owner_all,
         "omp-speedup-report: hidden/results: cannot reach it: Permission denied\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory);
        const fs::path directory = scratch / c.directory;
        copyReportFixture(directory);
        fs::permissions(directory, c.mode);
        fs::permissions(directory.parent_path(), c.parentMode);
        const ProcessOutcome outcome = runReportAsAnotherUser(scratch.path(), {c.directory});
        fs::permissions(directory.parent_path(), fs::perms::owner_all | fs::perms::others_exec);
        ASSERT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.exitStatus, 2);
        EXPECT_EQ(outcome.err, c.err);
        fs::permissions(directory, fs::perms::owner_all);
    }
}

// A runs file the user may not read is an error naming it, never "absent".
TEST(ReportAsAnotherUser, AnUnreadableRunsFileIsAnError) {
    if (geteuid() == 0 && !fs::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "no setpriv to drop root's privileges";
    ScratchDirectory scratch;
    fs::permissions(scratch.path(),
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    copyReportFixture(scratch.path());
    for (const auto& entry : fs::directory_iterator(scratch.path()))
        fs::permissions(entry.path(), fs::perms::owner_all | fs::perms::others_read);
    fs::permissions(scratch / "out_runs.csv", fs::perms::owner_read | fs::perms::owner_write);
    const ProcessOutcome outcome = runReportAsAnotherUser(scratch.path(), {});
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_EQ(outcome.err, "omp-speedup-report: out_runs.csv: cannot open: Permission denied\n");
}

struct TimeLimitSource {
    const char* description;
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;
    const char* shown;  // the limit as the message gives it
};

void PrintTo(const TimeLimitSource& c, std::ostream* out) { *out << c.description; }

class GnuplotTimeLimit : public ::testing::TestWithParam<TimeLimitSource> {};

// A gnuplot that never ends, and a child of its own: both are ended when the
// limit runs out, the temporary directory goes, and no chart is touched.
TEST_P(GnuplotTimeLimit, EndsGnuplotWithWhateverItStarted) {
    const TimeLimitSource& c = GetParam();
    ScratchDirectory scratch;
    copyReportFixture(scratch / "results");
    fs::create_directory(scratch / "tmp");
    fakeGnuplot(scratch / "bin",
                "sleep 1000 &\necho $! > '" + (scratch / "child").string() + "'\nwait\n");
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("results");
    auto environment = c.environment;
    environment.push_back(pathOnly(scratch / "bin"));
    environment.push_back({"TMPDIR", (scratch / "tmp").string()});

    const auto started = std::chrono::steady_clock::now();
    const ProcessOutcome outcome = runReportIn(scratch.path(), arguments, environment);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(outcome.exited) << "still waiting after a minute";
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.err, "omp-speedup-report: " + (scratch / "bin" / "gnuplot").string() +
                               " did not finish the charts within " + c.shown +
                               " and was stopped (--time-limit SECONDS gives it longer)\n");
    // The limit is a lower bound on the wait: only that is certain on a busy machine.
    EXPECT_GE(took, 900ms);
    EXPECT_TRUE(fs::is_empty(scratch / "tmp"));
    EXPECT_FALSE(fs::exists(scratch / "results" / "pi_speedup.png"));
    ASSERT_TRUE(waitForFile(scratch / "child", 1s));
    const pid_t child = std::stoi(readLines(scratch / "child").at(0));
    EXPECT_TRUE(waitUntilGone(child)) << "gnuplot's child " << child << " was left running";
}

INSTANTIATE_TEST_SUITE_P(
    Report, GnuplotTimeLimit,
    ::testing::Values(
        TimeLimitSource{"Option", {"--time-limit", "1"}, {}, "1 s"},
        TimeLimitSource{"EnvironmentVariable", {}, {{"SPEEDUP_REPORT_TIME_LIMIT", "1.5"}}, "1.5 s"},
        TimeLimitSource{"OptionOverVariable",
                        {"--time-limit", "1"},
                        {{"SPEEDUP_REPORT_TIME_LIMIT", "600"}},
                        "1 s"}),
    [](const auto& info) { return std::string(info.param.description); });

class StopSignal : public ::testing::TestWithParam<int> {};

// Asked to stop while gnuplot draws, the report ends gnuplot and its child,
// removes its temporary directory, says so, and then stops by that signal.
TEST_P(StopSignal, EndsGnuplotAndLeavesNoTemporaries) {
    const int signal = GetParam();
    ScratchDirectory scratch;
    copyReportFixture(scratch.path());
    fs::create_directory(scratch / "tmp");
    fakeGnuplot(scratch / "bin",
                "sleep 1000 &\necho $! > '" + (scratch / "child").string() + "'\nwait\n");
    Subprocess report(
        ProcessSpec{OMP_SPEEDUP_REPORT_EXE,
                    {},
                    scratch.path(),
                    {pathOnly(scratch / "bin"), {"TMPDIR", (scratch / "tmp").string()}},
                    {}});
    ASSERT_TRUE(waitForFile(scratch / "child", 30s)) << "gnuplot never started";
    EXPECT_FALSE(fs::is_empty(scratch / "tmp"));
    report.kill(signal);
    const ProcessOutcome outcome = report.wait(30s);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_FALSE(outcome.exited);
    EXPECT_EQ(outcome.signal, signal);
    EXPECT_EQ(outcome.err, "omp-speedup-report: stopped by signal " + std::to_string(signal) +
                               " while gnuplot drew the charts; no chart was changed\n");
    EXPECT_TRUE(fs::is_empty(scratch / "tmp"));
    const pid_t child = std::stoi(readLines(scratch / "child").at(0));
    EXPECT_TRUE(waitUntilGone(child)) << "gnuplot's child " << child << " was left running";
}

INSTANTIATE_TEST_SUITE_P(Report, StopSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::to_string(info.param); });

// A gnuplot that fails after saying far too much: the message keeps its first
// lines, with their control characters escaped, and says the rest was left out.
TEST(GnuplotOutput, OnlyItsFirstLinesReachTheMessage) {
    ScratchDirectory scratch;
    copyReportFixture(scratch.path());
    fakeGnuplot(scratch / "bin",
                "printf 'line 1: \\033[31mred\\033[0m\\n'\n"
                "i=2; while [ $i -le 200000 ]; do echo \"line $i: warning\"; i=$((i+1)); done\n"
                "exit 4\n");
    const ProcessOutcome outcome = runReportIn(scratch.path(), {}, {pathOnly(scratch / "bin")});
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitStatus, 1);
    std::string expected = "omp-speedup-report: " + (scratch / "bin" / "gnuplot").string() +
                           " failed with exit status 4, saying:\n"
                           "line 1: \\x1b[31mred\\x1b[0m\n";
    for (std::size_t line = 2; line <= gnuplotLinesKept; ++line)
        expected += "line " + std::to_string(line) + ": warning\n";
    expected += "[the rest of gnuplot's output is left out]\n";
    EXPECT_EQ(outcome.err, expected);
}

// An empty TMPDIR means "not set", as in the shell: the charts are drawn in
// the system's temporary directory.
TEST(ReportTemporaries, AnEmptyTmpdirCountsAsUnset) {
    ScratchDirectory scratch;
    copyReportFixture(scratch.path());
    fakeGnuplot(scratch / "bin",
                "dirname \"$1\" > '" + (scratch / "work").string() + "'\n" + drawingEveryChart());
    const ProcessOutcome outcome =
        runReportIn(scratch.path(), {}, {pathOnly(scratch / "bin"), {"TMPDIR", ""}});
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(readFile(scratch / "pi_time.svg"), "new pi_time.svg\n");
    EXPECT_EQ(fs::path(readLines(scratch / "work").at(0)).parent_path(), fs::path("/tmp"));
}

// Memory runs out while a large but valid file is read: one line naming it
// and status 1, not an abort.
TEST(ReportMemory, RunningOutIsAFailureNamingTheFile) {
    if (OMP_SPEEDUP_ADDRESS_SANITIZER) GTEST_SKIP() << "the sanitizer reserves more than the limit";
    ScratchDirectory scratch;
    copyReportFixture(scratch.path());
    std::string rows = "nbThreads,nbPas,executionTime,speedUp,efficacity,realEfficacity,pi\n";
    for (int size = 1; size <= 400000; ++size) {
        const std::string text = std::to_string(size);
        rows += "2," + text + ",0.000300,1.500000,0.750000,0.375000,3.141593\n";
        rows += "3," + text + ",0.000250,1.800000,0.600000,0.450000,3.141593\n";
    }
    writeFile(scratch / "out_pi.csv", rows);
    fs::remove(scratch / "out_runs.csv");
    const ProcessOutcome outcome = runProcess(
        ProcessSpec{"/bin/sh",
                    {"-c", std::string("ulimit -v 40000 && exec '") + OMP_SPEEDUP_REPORT_EXE + "'"},
                    scratch.path(),
                    {{"PATH", "/nonexistent"}},
                    {}},
        1min);
    ASSERT_TRUE(outcome.exited) << "signal " << outcome.signal;
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.err, "omp-speedup-report: out of memory reading out_pi.csv\n");
}

// A path is shown as text, never as commands to the terminal or a second line.
TEST(ReportMessages, ControlCharactersInAPathAreEscaped) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome = runReportIn(scratch.path(), {"res\x1b]0;owned\x07ults\nx"});
    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_EQ(outcome.err,
              "omp-speedup-report: res\\x1b]0;owned\\x07ults\\nx: no such directory\n");
}

// Help that cannot be written is a failure like any other output.
TEST(ReportMessages, HelpToAFullStandardOutputFails) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome = runProcess(
        ProcessSpec{"/bin/sh",
                    {"-c", std::string("exec '") + OMP_SPEEDUP_REPORT_EXE + "' --help >/dev/full"},
                    scratch.path(),
                    {},
                    {}},
        1min);
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.err,
              "omp-speedup-report: cannot write standard output: No space left on device\n");
}

}  // namespace
