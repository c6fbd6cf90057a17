// The page omp-speedup-report writes beside the charts, from the real program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "harness/child_process.h"
#include "tests/report_fixture.h"
#include "tests/support/csv_lines.h"
#include "tests/support/platform_expectations.h"
#include "tests/support/scratch_directory.h"

namespace {

// Runs the real report program on copies of the fixture results in scratch directories and judges
// the index.html it leaves. A test first copies the fixture, then plants its own changes, and only
// then starts the program, because the page is written during that run. The first test needs an
// installed gnuplot and is skipped without one; the others pass a PATH that holds no gnuplot or a
// scripted one. The page is searched as plain text, not parsed, so expected strings must match its
// markup exactly.
bool haveGnuplot() { return findProgramOnPath("gnuplot").has_value(); }

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Every id=".." and id='..' of the page.
std::multiset<std::string> idsOf(const std::string& page) {
    // A multiset keeps repeated ids, which a set would merge and so hide from the uniqueness
    // check.
    std::multiset<std::string> ids;
    // The leading space keeps out attributes whose names merely end in id, such as data-id=.
    for (auto at = page.find(" id="); at != std::string::npos; at = page.find(" id=", at + 1)) {
        // The four characters of " id=" put the quote at at + 4 and the value at at + 5. With at =
        // 0 in ' id="run"', the closing quote is at 8 and the length is 8 - 0 - 5 = 3.
        const char quote = page[at + 4];
        ids.insert(page.substr(at + 5, page.find(quote, at + 5) - at - 5));
    }
    return ids;
}

// The fixture's record of its machine, with text a page must show as text.
void writeHostileEnvironment(const std::filesystem::path& directory) {
    copyEnvironmentFixture(directory);
    std::string environment = readFile(directory / "out_environment.txt");
    const std::string model = "AMD Ryzen 7 5800X 8-Core Processor";
    // The fixture must contain this exact model text: otherwise find returns npos and replace
    // throws std::out_of_range.
    environment.replace(environment.find(model), model.size(),
                        "<script>alert('model')</script> R&D");
    // The final &amp has no semicolon and looks half escaped already. Its ampersand must still be
    // escaped, which gives &amp;amp on the page.
    environment += "omp variable: OMP_PLACES=<b>{0:4}</b>&amp\n";
    // The temporary stream closes at the end of this statement, so the whole text is on disk
    // before the report starts.
    std::ofstream(directory / "out_environment.txt", std::ios::binary | std::ios::trunc)
        << environment;
}

TEST(ReportPage, HoldsTheWholeRunWithEveryChartInlinedAndEveryTextEscaped) {
    if (!haveGnuplot()) GTEST_SKIP() << "gnuplot is not on PATH (Debian: gnuplot-nox)";
    ScratchDirectory scratch;
    // The ampersand and apostrophes make the directory's own name another text that the page has
    // to escape.
    const auto results = scratch / "R&D 'results'";
    copyReportFixture(results);
    writeHostileEnvironment(results);
    const ProcessOutcome outcome = runReportIn(scratch.path(), {results.filename().string()});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    const std::string page = readFile(results / "index.html");
    // Searching backwards from position 0 can match only at 0, so this checks how the page starts.
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    // Nothing runs and nothing is fetched.
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("src="), std::string::npos);
    EXPECT_EQ(page.find("http://"), page.find("http://www.w3.org/"));
    for (const char* shown : {"&lt;script&gt;alert(&#39;model&#39;)&lt;/script&gt; R&amp;D",
                              "OMP_PLACES=&lt;b&gt;{0:4}&lt;/b&gt;&amp;amp",
                              "R&amp;D &#39;results&#39;", "5f3c9a1e7b2d4c80"}) {
        EXPECT_NE(page.find(shown), std::string::npos) << shown;
    }
    for (const char* section : {"id=\"run\"", "id=\"machine\"", "id=\"benchmark-vector\"",
                                "id=\"benchmark-pi\"", "id=\"vector-measurements\""}) {
        EXPECT_NE(page.find(section), std::string::npos) << section;
    }
    // Six charts, each its own ids.
    EXPECT_EQ(occurrences(page, "<svg"), 6u);
    EXPECT_EQ(occurrences(page, "</svg>"), 6u);
    for (const char* chart : {"vector_speedup", "vector_efficiency", "vector_time", "pi_speedup",
                              "pi_efficiency", "pi_time"}) {
        EXPECT_NE(page.find(std::string("id=\"chart-") + chart + "\""), std::string::npos) << chart;
        // Ids must be unique in one HTML page, so an id that every chart shares needs the chart's
        // name in front once the charts are inlined together.
        EXPECT_NE(page.find(std::string("id=\"") + chart + "-gnuplot_canvas\""), std::string::npos)
            << chart;
    }
    const auto ids = idsOf(page);
    for (const auto& id : ids) EXPECT_EQ(ids.count(id), 1u) << id;
    // A row of the measurements, with the spread of its runs (the fixture's
    // pi at 300000 and 3 threads: 1.80 from a median of 5 runs).
    EXPECT_NE(page.find("<tr data-size=\"300000\" data-threads=\"3\"><td>300000</td><td>3</td>"),
              std::string::npos);
}

// A page someone replaced with a link is replaced in turn, never written
// through: the file it pointed at keeps what it held.
TEST(ReportPage, ReplacesALinkAtItsNameRatherThanWritingThroughIt) {
    ScratchDirectory scratch;
    copyReportFixture(scratch.path());
    { std::ofstream(scratch / "elsewhere.txt") << "not the page"; }
    std::error_code error;
    // The error_code form does not throw, so a system that refuses links leads to a skip and not a
    // failure.
    std::filesystem::create_symlink(scratch / "elsewhere.txt", scratch / "index.html", error);
    if (error) GTEST_SKIP() << "no symbolic link here: " << error.message();
    // With only this empty directory on PATH no gnuplot can be found, and the page must still be
    // written with status 0.
    std::filesystem::create_directory(scratch / "empty-bin");
    const ProcessOutcome outcome =
        runReportIn(scratch.path(), {}, {{"PATH", (scratch / "empty-bin").string()}});
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(readFile(scratch / "elsewhere.txt"), "not the page");
    // is_symlink looks at the entry itself without following it, so a link that was kept would
    // show here.
    EXPECT_FALSE(std::filesystem::is_symlink(scratch / "index.html"));
    EXPECT_NE(readFile(scratch / "index.html").find("<!DOCTYPE html>"), std::string::npos);
}

// A gnuplot that writes hostile charts: the page takes what a chart may hold
// and nothing of the chart runs, loads or reaches past it.
TEST(ReportPage, TakesNothingFromAChartButWhatAChartMayHold) {
    if (!scriptsRunAsPrograms()) GTEST_SKIP() << "the fake gnuplot is a shell script";
    ScratchDirectory scratch;
    copyReportFixture(scratch.path());
    const auto bin = scratch / "bin";
    std::filesystem::create_directory(bin);
    {
        // Both streams close at the end of this block, so the chart and the script are complete
        // before the report runs them.
        std::ofstream chart(scratch / "hostile.svg");
        // The chart mixes scripts, event handlers, a script link and an outside reference with one
        // harmless text, "drawn". After its own </svg> it tries to close the page's figure and
        // body, then opens a comment that would swallow whatever follows.
        chart << "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                 "onload=\"alert(1)\" viewBox=\"0 0 9 9\">\n"
                 "<script>alert(2)</script>\n<g id=\"canvas\" onclick=\"alert(3)\">"
                 "<a href=\"javascript:alert(4)\"><text>link</text></a>"
                 "<use href=\"https://example.org/x.svg#a\"/><use href=\"#canvas\"/>"
                 "<foreignObject><div><script>alert(5)</script></div></foreignObject>"
                 "<text>drawn</text></g>\n"
                 "</svg></figure></body><script>alert(6)</script><!--\n";
        std::ofstream fake(bin / "gnuplot");
        // The script takes the output names from the gnuplot commands in the file given as $1: the
        // line set output 'pi_time.svg' yields pi_time.svg. Each .svg gets the hostile chart, any
        // other name a short placeholder.
        fake << "#!/bin/sh\n"
                "sed -n \"s/^set output '\\(.*\\)'\\$/\\1/p\" \"$1\" | while read -r file; do\n"
                "  case \"$file\" in\n"
                "    *.svg) cat '"
             << (scratch / "hostile.svg").string()
             << "' > \"$file\" ;;\n"
                "    *) echo png > \"$file\" ;;\n"
                "  esac\n"
                "done\n";
    }
    // A file made by ofstream has no execute permission, and without it the script could not be
    // started as a program.
    std::filesystem::permissions(bin / "gnuplot", std::filesystem::perms::owner_all);
    // The fake comes first on PATH, ahead of any installed gnuplot; the system directories stay
    // because the script needs sed and cat.
    const ProcessOutcome outcome =
        runReportIn(scratch.path(), {}, {{"PATH", bin.string() + ":/usr/bin:/bin"}});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    const std::string page = readFile(scratch / "index.html");
    // This must hold first: if no chart had been inlined, the checks for absent text below would
    // pass without proving anything.
    ASSERT_NE(page.find("<text>drawn</text>"), std::string::npos) << page;
    for (const char* absent : {"<script", "alert", "javascript:", "onload", "onclick",
                               "foreignObject", "example.org", "<!--", "link</text>"}) {
        EXPECT_EQ(page.find(absent), std::string::npos) << absent;
    }
    // The page goes on after each chart: every figure closed, the page whole.
    EXPECT_EQ(occurrences(page, "<figure"), occurrences(page, "</figure>"));
    EXPECT_EQ(occurrences(page, "<svg"), occurrences(page, "</svg>"));
    // The chart carries a </body> of its own, so a count of one shows that only the page's tag is
    // there.
    EXPECT_EQ(occurrences(page, "</body>"), 1u);
    EXPECT_NE(page.find("</html>"), std::string::npos);
}

// What a kernel's sizes count is the user's text: it goes on the page as text.
TEST(ReportPage, ShowsAKernelsSizeWordsAsText) {
    ScratchDirectory scratch;
    copyReportFixture(scratch.path());
    copyEnvironmentFixture(scratch.path());
    std::filesystem::copy_file(scratch / "out_vector.csv", scratch / "out_dot.csv");
    std::string runs = readFile(scratch / "out_runs.csv");
    // Each vector row is added again under the name dot; substr(7) drops the seven characters of
    // "vector,". The rows already in runs stay, so writing it back with trunc loses nothing.
    for (const std::string& line : readLines(scratch / "out_runs.csv"))
        if (line.rfind("vector,", 0) == 0) runs += "dot," + line.substr(7) + "\n";
    std::ofstream(scratch / "out_runs.csv", std::ios::binary | std::ios::trunc) << runs;
    // Appending keeps the fixture's record and adds a run that includes dot, whose size words hold
    // both an ampersand and a tag.
    std::ofstream(scratch / "out_environment.txt", std::ios::binary | std::ios::app)
        << "benchmarks: vector pi dot\nsizes: 100000:300000:100000\nteams: 2:4\nruns: 5\n"
           "size of dot: rows & cols <double>\n";
    std::filesystem::create_directory(scratch / "bin");
    const ProcessOutcome outcome =
        runReportIn(scratch.path(), {}, {{"PATH", (scratch / "bin").string()}});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    const std::string page = readFile(scratch / "index.html");
    EXPECT_NE(page.find("id=\"benchmark-dot\""), std::string::npos);
    EXPECT_NE(page.find("size (rows &amp; cols &lt;double&gt;)"), std::string::npos) << page;
    // The escaped form could stand beside a raw copy elsewhere on the page, so the raw forms are
    // checked separately.
    EXPECT_EQ(page.find("<double>"), std::string::npos);
    EXPECT_EQ(page.find("rows & cols"), std::string::npos);
}

}  // namespace
