// omp-speedup-report on the directory of a study of settings, from the real
// program: each setting reported alone, then side by side on the study's page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/report_fixture.h"
#include "tests/support/csv_lines.h"
#include "tests/support/scratch_directory.h"

namespace {

// Replaces whatever the file held, which is how a later call breaks or rewrites a file of a
// finished study. Binary mode keeps each "\n" a single byte on Windows too. The parent directory
// must be there already, as a stream creates files but no directories.
void writeText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Nine decimals keep runs apart that differ by 0.00001 s: 0.00841 becomes "0.008410000". The
// speed-ups and efficiencies go through here too.
std::string number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9f", value);
    return text;
}

// Takes its own copy to sort, so the caller's runs keep the order in which writeSetting numbers
// them. The list must not be empty; with an even count this is the upper of the two middle values.
// For example 0.00840, 0.00842, 0.00841, 0.00843, 0.00840 sorts to a middle value, index 2, of
// 0.00841.
double medianOf(std::vector<double> runs) {
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// One benchmark of a setting: five serial runs and five runs of a team of two
// at one size, each row the median of its runs, as the sweep writes them.
struct BenchmarkRuns {
    // Picks the file as well as labelling the runs: "pi" goes to out_pi.csv, and any other name to
    // out_vector.csv.
    const char* name;
    std::vector<double> serial;
    std::vector<double> team;
};

// Tied to literals elsewhere: writePlacement gives each of two threads 500000 iterations, half of
// this, and the expected texts name 1000000. Change them together.
constexpr int fixtureSize = 1000000;

// Writes the environment, result and runs files of one setting so that they agree: the same run id
// stands in the environment file and in each run row, and each result row is computed from the
// very runs listed in out_runs.csv. A mismatch would give the report something other than the
// settings to remark on.
void writeSetting(const std::filesystem::path& directory, const std::string& runId,
                  const std::string& binding, const std::vector<BenchmarkRuns>& benchmarks) {
    std::filesystem::create_directories(directory);
    writeText(directory / "out_environment.txt",
              "start time: 2026-12-18T07:00:00Z\nrun id: " + runId +
                  "\nprocessors available: 2\nomp variable: OMP_PROC_BIND=" + binding +
                  "\nbinding: " + binding + "\nbenchmarks: vector pi\nsizes: " +
                  std::to_string(fixtureSize) + "\nteams: 2\nruns: 5\n");
    std::string runs = "benchmark,size,nbThreads,run,seconds,grantedThreads,runId\n";
    for (const BenchmarkRuns& benchmark : benchmarks) {
        const double serial = medianOf(benchmark.serial);
        const double team = medianOf(benchmark.team);
        // For pi in setting-1 the medians are 0.0101 s serial and 0.00531 s for the team, so the
        // speed-up is about 1.902. In setting-2 the team's median is 0.00841 s, which gives about
        // 1.201.
        const double speedUp = serial / team;
        const std::string name = benchmark.name;
        // Both efficiency columns are the speed-up over 2, as the team is fixed at two threads:
        // 1.902 gives 0.951 in each. The row has no line end yet, because the pi file still adds a
        // column to it.
        const std::string row = "2," + std::to_string(fixtureSize) + "," + number(team) + "," +
                                number(speedUp) + "," + number(speedUp / 2) + "," +
                                number(speedUp / 2);
        if (name == "pi") {
            writeText(directory / "out_pi.csv",
                      "nbThreads,nbPas,executionTime,speedUp,efficacity,realEfficacity,pi\n" + row +
                          ",3.141593\n");
        } else {
            writeText(
                directory / "out_vector.csv",
                "nbThreads,size,executionTime,speedUp,efficacity,realEfficacity\n" + row + "\n");
        }
        // The serial runs are listed as a team of one, ahead of the team of two. Five runs of each
        // make ten rows per benchmark.
        for (const auto& [nbThreads, times] :
             {std::pair{1, benchmark.serial}, std::pair{2, benchmark.team}}) {
            for (std::size_t run = 0; run < times.size(); ++run) {
                // Runs are numbered from 1 within each team size. The granted count repeats the
                // requested one, so no team here fell short of its threads.
                runs += name + "," + std::to_string(fixtureSize) + "," + std::to_string(nbThreads) +
                        "," + std::to_string(run + 1) + "," + number(times[run]) + "," +
                        std::to_string(nbThreads) + "," + runId + "\n";
            }
        }
    }
    writeText(directory / "out_runs.csv", runs);
}

// Where each thread ran: bound threads each on a place and processor of its
// own; unbound ones on no place, allowed both processors.
void writePlacement(const std::filesystem::path& directory, bool bound) {
    // The directory must exist, so writeSetting has to come first. Thread 1 shows what differs:
    // bound, it has place 1 and allowed processors "1"; unbound, place -1 and allowed "0 1". The
    // processor it ran on is 1 either way, so the settings differ in place and allowance alone.
    std::string rows = std::string(
        "benchmark,size,nbThreads,grantedThreads,thread,iterations,ranges,firstIteration,"
        "place,processors,allowedProcessors\n");
    for (const char* benchmark : {"vector", "pi"}) {
        // The threads split the loop into two halves without overlap: thread 0 starts at 0 and
        // thread 1 at 500000, each with a single range.
        for (int thread = 0; thread < 2; ++thread) {
            rows += std::string(benchmark) + "," + std::to_string(fixtureSize) + ",2,2," +
                    std::to_string(thread) + ",500000,1," + std::to_string(thread * 500000) + "," +
                    (bound ? std::to_string(thread) : "-1") + "," + std::to_string(thread) + "," +
                    (bound ? std::to_string(thread) : "0 1") + "\n";
        }
    }
    writeText(directory / "out_placement.csv", rows);
    // The waits are the same for both settings, so they give the report no difference to find
    // between them.
    writeText(directory / "out_waits.csv",
              "nbThreads,grantedThreads,idleSeconds,processorSeconds\n2,2,0.05,0.0495\n");
}

// Two settings of binding. Pi's team is clearly faster bound (speed-ups near
// 1.9 against near 1.2, tight runs): beyond both intervals. The vector
// addition ran alike under both: its intervals overlap.
void writeStudy(const std::filesystem::path& study,
                const std::vector<double>& unboundPi = {0.00840, 0.00842, 0.00841, 0.00843,
                                                        0.00840}) {
    // Both benchmarks of both settings share these serial runs, median 0.0101 s, so a difference
    // in speed-up can come only from the team's runs. The vector team's median of 0.0061 s gives
    // about 1.66 under both settings.
    const std::vector<double> serial{0.0100, 0.0101, 0.0100, 0.0102, 0.0101};
    const std::vector<double> vectorTeam{0.0060, 0.0061, 0.0060, 0.0062, 0.0061};
    writeSetting(study / "setting-1", "1111111111111111", "true",
                 {{"vector", serial, vectorTeam},
                  {"pi", serial, {0.00530, 0.00532, 0.00531, 0.00533, 0.00530}}});
    writeSetting(study / "setting-2", "2222222222222222", "false",
                 {{"vector", serial, vectorTeam}, {"pi", serial, unboundPi}});
    // Only after both writeSetting calls, which create the directories these files go into.
    writePlacement(study / "setting-1", true);
    writePlacement(study / "setting-2", false);
    // The index has one axis line, holding the variable and its values, then a line per setting
    // with its directory and its label. Fields are split by tabs, and the labels are the names the
    // tests look for in the output and the page.
    writeText(study / "out_settings.tsv",
              "axis\tOMP_PROC_BIND\ttrue\tfalse\n"
              "setting\tsetting-1\tOMP_PROC_BIND=true\n"
              "setting\tsetting-2\tOMP_PROC_BIND=false\n");
}

// Returns the whole line around the first occurrence of the part, without its line end, or "" if
// the part is absent, so that a later search in it simply fails its expectation. In "a\nbcd\ne"
// the part "c" is at 3, between line ends at 1 and 5, which gives three characters from 2: "bcd".
std::string lineWith(const std::string& text, const std::string& part) {
    const auto at = text.find(part);
    if (at == std::string::npos) return "";
    const auto start = text.rfind('\n', at);
    const auto end = text.find('\n', at);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end == std::string::npos
                           ? std::string::npos
                           : end - (start == std::string::npos ? 0 : start + 1));
}

// Covers the good case from end to end: exit status, a page per setting, the printed comparison
// and the study's page. The positions are asserted before they are used to cut the text, since
// cutting at a failed search would throw instead of showing the output.
TEST(SettingsStudyReport, ReportsEachSettingAloneAndComparesThemSideBySide) {
    ScratchDirectory scratch;
    const auto study = scratch / "study";
    writeStudy(study);
    const ProcessOutcome outcome = runReportIn(scratch.path(), {"study"});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;

    // Each setting has its own page, as an ordinary results directory does.
    EXPECT_TRUE(std::filesystem::exists(study / "setting-1" / "index.html"));
    EXPECT_TRUE(std::filesystem::exists(study / "setting-2" / "index.html"));
    const auto own = outcome.out.find("== setting-1 (OMP_PROC_BIND=true) ==");
    const auto sideBySide = outcome.out.find("== the settings side by side ==");
    ASSERT_NE(own, std::string::npos) << outcome.out;
    ASSERT_NE(sideBySide, std::string::npos) << outcome.out;
    EXPECT_LT(own, sideBySide);

    // The summary: the answer first, then per size and row the best and the verdict.
    const std::string summary = outcome.out.substr(sideBySide);
    EXPECT_NE(summary.find("pi by the midpoint rule: OMP_PROC_BIND=true gives the best speed-up "
                           "beyond noise at 1000000 with 2 threads"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("vector addition: no setting gives the best speed-up beyond noise"),
              std::string::npos)
        << summary;
    // Both benchmarks have a line for "2 threads' speed-up", so the search for pi's starts at pi's
    // own heading. The vector line below needs no such cut because it comes first in the summary.
    const std::string piRow = lineWith(summary.substr(summary.find("pi by the midpoint rule: the "
                                                                   "best")),
                                       "2 threads' speed-up");
    // Only the leading digits are matched: the expected value is about 1.902, and the test leaves
    // the number of printed decimals open.
    EXPECT_NE(piRow.find("best OMP_PROC_BIND=true 1.9"), std::string::npos) << piRow;
    EXPECT_NE(piRow.find("OMP_PROC_BIND=true beats OMP_PROC_BIND=false, beyond both intervals"),
              std::string::npos)
        << piRow;
    const std::string vectorRow = lineWith(summary, "2 threads' speed-up");
    EXPECT_NE(vectorRow.find("no setting is better than noise here"), std::string::npos)
        << vectorRow;

    // The page: the settings linked to their pages, a table per size with
    // every setting's figure, the best and the verdict, the proof.
    const std::string page = readFile(study / "index.html");
    EXPECT_NE(page.find("<a href=\"setting-1/index.html\">"), std::string::npos);
    EXPECT_NE(page.find("<a href=\"setting-2/index.html\">"), std::string::npos);
    EXPECT_NE(page.find("<th class=\"text\">OMP_PROC_BIND=true</th><th class=\"text\">"
                        "OMP_PROC_BIND=false</th><th class=\"text\">best</th>"),
              std::string::npos);
    const auto piSection = page.find("id=\"benchmark-pi\"");
    ASSERT_NE(piSection, std::string::npos);
    const std::string piTable = page.substr(piSection);
    EXPECT_NE(piTable.find("data-threads=\"2\" data-verdict=\"beyond\""), std::string::npos);
    EXPECT_NE(piTable.find("<strong>1.9"), std::string::npos);
    EXPECT_NE(piTable.find("beats OMP_PROC_BIND=false, beyond both intervals"), std::string::npos);
    const auto vectorSection = page.find("id=\"benchmark-vector\"");
    // Also proves the vector section was found: a failed search yields the largest position, which
    // cannot be less than piSection. The length taken from the two positions below therefore
    // cannot wrap round.
    ASSERT_LT(vectorSection, piSection);
    const std::string vectorTable = page.substr(vectorSection, piSection - vectorSection);
    EXPECT_NE(vectorTable.find("no setting is better than noise here"), std::string::npos);
    // The vector section ends where pi's begins, so pi's own "beyond" mark cannot be mistaken for
    // one here.
    EXPECT_EQ(vectorTable.find("data-verdict=\"beyond\""), std::string::npos);
    // The two loops are the vector and pi ones of writePlacement, and both differ in place and
    // allowed processors.
    EXPECT_NE(page.find("OMP_PROC_BIND=false placed the threads differently from true in 2 of 2 "
                        "loops"),
              std::string::npos);
    EXPECT_NE(page.find("thread 1: 500000 iterations in 1 range from 500000, place 1, on 1 "
                        "(allowed 1)"),
              std::string::npos);
    // The answer comes before the details.
    EXPECT_LT(page.find("id=\"answer\""), page.find("id=\"settings\""));
}

// The unbound team's median is 0.00842 s, a speed-up of still about 1.20, so the median alone
// hides the trouble. The runs of 0.0200 s and 0.0210 s, more than twice that median, are what the
// report must notice.
TEST(SettingsStudyReport, MarksAFaultyFigureAndLeavesItOutOfTheVerdict) {
    ScratchDirectory scratch;
    const auto study = scratch / "study";
    // Two of the unbound team's five runs far from their median: disturbed,
    // and too wide to be settled.
    writeStudy(study, {0.00840, 0.00841, 0.00842, 0.0200, 0.0210});
    const ProcessOutcome outcome = runReportIn(scratch.path(), {"study"});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    const std::string summary = outcome.out.substr(outcome.out.find("side by side"));
    const std::string piRow = lineWith(
        summary.substr(summary.find("pi by the midpoint rule: the best")), "2 threads' speed-up");
    EXPECT_NE(piRow.find("only OMP_PROC_BIND=true may be quoted here; not quoted: "
                         "OMP_PROC_BIND=false (unsettled, disturbed)"),
              std::string::npos)
        << piRow;
    const std::string page = readFile(study / "index.html");
    const std::string piTable = page.substr(page.find("id=\"benchmark-pi\""));
    EXPECT_NE(piTable.find("<span class=\"note\">not quoted (unsettled, disturbed)</span>"),
              std::string::npos);
    // With one figure left to quote there is nothing for it to beat, so no row of pi may carry the
    // mark, although the bound setting looks faster.
    EXPECT_EQ(piTable.find("data-verdict=\"beyond\""), std::string::npos);
}

// A setting that cannot be read costs the exit status, 2, and a message naming it and its file,
// but not the comparison of the rest.
TEST(SettingsStudyReport, NamesABrokenSettingAndStillComparesTheOthers) {
    ScratchDirectory scratch;
    const auto study = scratch / "study";
    writeStudy(study);
    // A third setting whose results file was cut off in its header.
    // Copied into a directory not there yet: the Windows library refuses to
    // copy a directory onto one that exists.
    std::filesystem::copy(study / "setting-2", study / "setting-3",
                          std::filesystem::copy_options::recursive);
    writeText(study / "setting-3" / "out_vector.csv", "nbThreads,size,execution");
    // writeStudy listed two settings, so the index is written again to include the third; the
    // directory alone would not make it part of the study.
    writeText(study / "out_settings.tsv",
              "axis\tOMP_PROC_BIND\ttrue\tfalse\tclose\n"
              "setting\tsetting-1\tOMP_PROC_BIND=true\n"
              "setting\tsetting-2\tOMP_PROC_BIND=false\n"
              "setting\tsetting-3\tOMP_PROC_BIND=close\n");
    const ProcessOutcome outcome = runReportIn(scratch.path(), {"study"});
    EXPECT_EQ(outcome.exitStatus, 2) << outcome.err;
    EXPECT_NE(outcome.err.find("setting-3 (OMP_PROC_BIND=close): not compared"), std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("out_vector.csv"), std::string::npos) << outcome.err;
    // The two that could be read are still set side by side.
    const std::string page = readFile(study / "index.html");
    EXPECT_NE(page.find("beats OMP_PROC_BIND=false, beyond both intervals"), std::string::npos);
    EXPECT_NE(page.find("setting-3 (OMP_PROC_BIND=close) could not be read"), std::string::npos);
}

// The settings themselves are whole, so the index is the only thing to refuse: its axis has a
// variable but no values, and no setting follows. The study's page must not be written in that
// case.
TEST(SettingsStudyReport, RefusesAnIndexThatIsNotOneNamingItsFile) {
    ScratchDirectory scratch;
    const auto study = scratch / "study";
    writeStudy(study);
    writeText(study / "out_settings.tsv", "axis\tOMP_PROC_BIND\n");
    const ProcessOutcome outcome = runReportIn(scratch.path(), {"study"});
    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_NE(outcome.err.find("out_settings.tsv"), std::string::npos) << outcome.err;
    EXPECT_FALSE(std::filesystem::exists(study / "index.html"));
}

}  // namespace
