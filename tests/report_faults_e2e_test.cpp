// Figures the reading must not quote, from the real omp-speedup-report: a
// stalled team, a team above its ideal and a thread-limited command, each
// named on standard error, in the summary and on the page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness/child_process.h"
#include "harness/result_formats.h"
#include "harness/text_format.h"
#include "tests/report_fixture.h"
#include "tests/support/csv_lines.h"
#include "tests/support/scratch_directory.h"

namespace {

// Writes small made-up studies to disk, runs omp-speedup-report on them as a child process and
// checks what it says of figures it must not quote. writeStudy turns a list of cells into the
// environment, runs and row files, working out each team's row from the serial cell of the same
// size, so the files agree and only the chosen times look odd. The tests then read standard error,
// the summary and, where gnuplot is installed, the page. Page checks come last because a skip ends
// the test.
constexpr const char* runId = "c0ffee0123456789";

struct Cell {
    int nbThreads;  // 1: the serial runs
    int size;
    double seconds;           // the median of five runs
    long long switches;       // involuntary switches of every run
    // Set against the elapsed time, this shows how many processors a team kept busy: 0.1 ms over
    // 0.05 ms is 2.
    double processorSeconds;  // of every run
};

// out_environment.txt of a study on 2 processors, out_<name>.csv and
// out_runs.csv for its cells: five runs each around the median.
void writeStudy(const std::filesystem::path& directory, const std::string& name,
                const std::vector<Cell>& cells, const std::string& sizes, const std::string& teams,
                const std::string& command = "") {
    std::filesystem::create_directories(directory);
    // Binary mode keeps the line ends as written on every platform. The streams close on return,
    // so a report started afterwards reads whole files.
    std::ofstream environment(directory / "out_environment.txt", std::ios::binary);
    environment << "start time: 2026-12-17T20:00:00Z\nrun id: " << runId
                << "\nprocessors available: 2\nbinding: false\nbenchmarks: " << name
                << "\nsizes: " << sizes << "\nteams: " << teams << "\nruns: 5\n";
    if (!command.empty()) environment << "command: " << command << "\n";
    std::ofstream rows(directory / ("out_" + name + ".csv"), std::ios::binary);
    rows << vectorFileFormat.header() << "\n";
    std::ofstream runs(directory / runsFileFormat.fileName, std::ios::binary);
    runs << runsFileFormat.header() << "\n";
    for (const Cell& cell : cells) {
        // The shares are sorted around 1.0, so the median of the five runs is cell.seconds itself,
        // the figure the row gives; their mean would be 1.004 times it.
        const double shares[] = {0.99, 1.0, 1.0, 1.01, 1.02};
        for (int run = 0; run < 5; ++run) {
            runs << name << "," << cell.size << "," << cell.nbThreads << "," << run + 1 << ","
                 << printed("%.9f", cell.seconds * shares[run]) << "," << cell.nbThreads << ","
                 << runId << "," << cell.switches << ","
                 << printed("%.9f", cell.processorSeconds * shares[run]) << "\n";
        }
        // Serial cells go into the runs file only; the row file holds teams.
        if (cell.nbThreads == 1) continue;
        // Stays 0 when the list has no serial cell of this size, and the row then gives a speed-up
        // of 0.
        double serial = 0;
        for (const Cell& other : cells)
            if (other.nbThreads == 1 && other.size == cell.size) serial = other.seconds;
        // With 0.08 ms serial and 0.045 ms on 3 threads the speed-up is 1.777778 and its share per
        // thread 0.592593; the last column is a quarter of the speed-up whatever the team.
        const double speedUp = serial / cell.seconds;
        rows << cell.nbThreads << "," << cell.size << "," << printed("%.6f", cell.seconds) << ","
             << printed("%.6f", speedUp) << "," << printed("%.6f", speedUp / cell.nbThreads) << ","
             << printed("%.6f", speedUp / 4) << "\n";
    }
}

// Takes the text from the first place start occurs, which need not be the beginning of a line, up
// to the line end or the end of the text. Gives an empty string when start is absent.
std::string lineWith(const std::string& text, const std::string& start) {
    const auto at = text.find(start);
    if (at == std::string::npos) return "";
    // A Windows build ends its lines with CR LF.
    std::string line = text.substr(at, text.find('\n', at) - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

bool haveGnuplot() { return findProgramOnPath("gnuplot").has_value(); }

TEST(ReportFaults, NamesStalledAndAboveTheIdealFiguresAndQuotesNeither) {
    ScratchDirectory scratch;
    const double ms = 1e-3;
    // Unbound, 2 threads wait a scheduler slice at every size while the
    // serial time grows tenfold; 3 threads at the largest size are twice as
    // fast as 2 processors can be.
    writeStudy(scratch / "r", "vector",
               {{1, 100000, 0.08 * ms, 0, 0.08 * ms},
                {2, 100000, 7.98 * ms, 1, 8 * ms},
                {3, 100000, 0.045 * ms, 0, 0.12 * ms},
                {1, 1000000, 0.8 * ms, 0, 0.8 * ms},
                {2, 1000000, 8.0 * ms, 1, 8.5 * ms},
                {3, 1000000, 0.2 * ms, 0, 0.55 * ms}},
               "100000,1000000", "2:3");
    const ProcessOutcome outcome = runReportIn(scratch.path(), {"r"});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;

    EXPECT_NE(outcome.err.find("omp-speedup-report: vector: stalled: 2 of the 4 measurements "
                               "(size 100000 with 2 threads, size 1000000 with 2 threads)"),
              std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("threads not bound"), std::string::npos) << outcome.err;
    // 0.8 ms over 0.2 ms is a speed-up of 4.00, while 3 threads on 2 processors can reach min(3,
    // 2) = 2. The 1.78 of the smaller size stays below that and is not named.
    EXPECT_NE(outcome.err.find("omp-speedup-report: vector: above the ideal: 1 of the 4 "
                               "measurements (size 1000000 with 3 threads)"),
              std::string::npos)
        << outcome.err;
    // The leading newline ties the words to the start of a summary line.
    EXPECT_NE(outcome.out.find("\nstalled: 2 of the 4 measurements"), std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("\nabove the ideal: 1 of the 4 measurements"), std::string::npos)
        << outcome.out;
    // The best team of the smaller size stands; of the larger one, none.
    EXPECT_NE(outcome.out.find("    100000  processors: 1.78 against the ideal min(p, P) 2.00 of "
                               "3 threads on 2 processors"),
              std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("   1000000  disturbed: 4.00 is above the ideal min(p, P) 2.00"),
              std::string::npos)
        << outcome.out;
    EXPECT_EQ(lineWith(outcome.out, "reading: "),
              "reading: A team beat the serial run at every size; at size 100000 the speed-up is "
              "1.78x with 3 threads; teams of more than 2 threads share the 2 processors. Set "
              "aside: 3 measurements (1 above the ideal, 2 stalled).");

    // The skip returns from the test here, after the checks on standard error and the summary have
    // run.
    if (!haveGnuplot()) GTEST_SKIP() << "gnuplot is not on PATH (Debian: gnuplot-nox)";
    const std::string page = readFile(scratch / "r" / "index.html");
    EXPECT_NE(page.find("stalled: 2 of the 4 measurements"), std::string::npos);
    EXPECT_NE(page.find("above the ideal: 1 of the 4 measurements"), std::string::npos);
    const std::string reading = lineWith(page, "<strong>Reading:</strong>");
    // 8.0 is the stalled team's time in milliseconds at the larger size, and 4.00 the speed-up
    // above the ideal.
    EXPECT_EQ(reading.find("8.0"), std::string::npos) << reading;
    EXPECT_EQ(reading.find("4.00"), std::string::npos) << reading;
    // The page opens with the same figure, and what limits its team.
    const std::string answer = lineWith(page, "<p class=\"answer\"");
    EXPECT_NE(answer.find(":</strong> 1.78x faster "), std::string::npos) << answer;
    EXPECT_NE(answer.find(" with 3 threads, at size 100000. What limits it: "), std::string::npos)
        << answer;
    // Were the answer absent, find would give npos, the largest value, and the comparison would
    // fail.
    EXPECT_LT(page.find("id=\"answer\""), page.find("id=\"run\"")) << page;
}

TEST(ReportFaults, NamesACommandWhoseTeamsRanAsOneThread) {
    ScratchDirectory scratch;
    const double ms = 1e-3;
    // The team takes 175.9 ms against 176 ms and uses 176 ms of processor time, about one
    // processor's worth, though its runs are written with a thread count of 2. The report has to
    // tell from the times.
    writeStudy(scratch / "r", "primes",
               {{1, 1000000, 176 * ms, 0, 175 * ms}, {2, 1000000, 175.9 * ms, 0, 176 * ms}},
               "1000000", "2", "./primes");
    const ProcessOutcome outcome = runReportIn(scratch.path(), {"r"});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_NE(outcome.err.find("omp-speedup-report: primes: thread-limited: the one measurement "
                               "(size 1000000 with 2 threads), not quoted in the reading; at size "
                               "1000000: every run had one thread"),
              std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.out.find("   1000000  thread-limited: every run had one thread"),
              std::string::npos)
        << outcome.out;
    EXPECT_EQ(lineWith(outcome.out, "reading: "),
              "reading: No figure can be quoted: every measurement is set aside (1 "
              "thread-limited): run again.");
    if (!haveGnuplot()) GTEST_SKIP() << "gnuplot is not on PATH (Debian: gnuplot-nox)";
    const std::string page = readFile(scratch / "r" / "index.html");
    EXPECT_NE(page.find("thread-limited: the one measurement"), std::string::npos);
    EXPECT_NE(page.find("No figure can be quoted"), std::string::npos);
}

// A healthy study names nothing: figures just under their ideal, no waits.
TEST(ReportFaults, NamesNothingInAHealthyStudy) {
    ScratchDirectory scratch;
    const double ms = 1e-3;
    // Speed-ups of 1.60 and 1.90 stay under the ideal of 2. Each team run has one involuntary
    // switch, as the stalled runs of the first test have, so a switch alone must not count as a
    // stall.
    writeStudy(scratch / "r", "vector",
               {{1, 100000, 0.08 * ms, 0, 0.08 * ms},
                {2, 100000, 0.05 * ms, 1, 0.1 * ms},
                {1, 1000000, 0.8 * ms, 0, 0.8 * ms},
                {2, 1000000, 0.42 * ms, 1, 0.84 * ms}},
               "100000,1000000", "2");
    const ProcessOutcome outcome = runReportIn(scratch.path(), {"r"});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(lineWith(outcome.out, "reading: ").find("Set aside"), std::string::npos)
        << outcome.out;
}

}  // namespace
