/*
 * Calls each writer of result files on paths in a scratch directory and compares what lands on
 * disk with the exact text expected. Header and environment writers start a file anew, while the
 * row writers add to its end, so the order of calls decides what a file holds. The last tests run
 * one shared table of writers against paths that cannot be opened or written, and compare the
 * message of the OutputError each throws.
 */
#include "harness/result_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "harness/run_conditions.h"
#include "harness/run_identity.h"
#include "tests/support/csv_lines.h"
#include "tests/support/platform_expectations.h"
#include "tests/support/scratch_directory.h"

namespace {

// GoogleTest builds a new fixture object for each test, so no test sees files another one left.
class ResultFiles : public ::testing::Test {
protected:
    ScratchDirectory scratch;
    std::string file(const char* name) const { return (scratch / name).string(); }
};

TEST_F(ResultFiles, HeadersNameTheColumnsInOrder) {
    writeHeaderLine(file("v.csv").c_str(), vectorFileFormat);
    writeHeaderLine(file("p.csv").c_str(), piFileFormat);
    EXPECT_EQ(readFile(file("v.csv")),
              storedAsText("nbThreads,size,executionTime,speedUp,efficacity,realEfficacity\n"));
    EXPECT_EQ(readFile(file("p.csv")),
              storedAsText("nbThreads,nbPas,executionTime,speedUp,efficacity,realEfficacity,pi\n"));
}

// The rows go to files without a header, which shows that appending creates a missing file and
// adds no header itself. Six decimals round 0.25 / 9 to 0.027778 and print 2.5e-7 seconds as
// 0.000000.
TEST_F(ResultFiles, RowsPrintSixDecimalsOfTheWidenedValues) {
    const std::string v = file("v.csv");
    const std::string p = file("p.csv");
    appendVectorRow(v.c_str(), 2, 100000, 0.001f, 1.5f, 0.75f, 0.375f);
    appendVectorRow(v.c_str(), 9, 1000000, 0.1f, 0.25f, 0.25f / 9.0f, 0.0625f);
    appendPiRow(p.c_str(), 2, 100000, 0.001f, 1.5f, 0.75f, 0.375f, 3.14159265358979);
    appendPiRow(p.c_str(), 4, 1000000, 2.5e-7f, 12.0f, 3.0f, 3.0f, 3.1415914);
    EXPECT_EQ(readFile(v), storedAsText("2,100000,0.001000,1.500000,0.750000,0.375000\n"
                                        "9,1000000,0.100000,0.250000,0.027778,0.062500\n"));
    EXPECT_EQ(readFile(p),
              storedAsText("2,100000,0.001000,1.500000,0.750000,0.375000,3.141593\n"
                           "4,1000000,0.000000,12.000000,3.000000,3.000000,3.141591\n"));
}

TEST_F(ResultFiles, RunRowsKeepNanosecondsAndNumberTheRuns) {
    const std::string r = file("r.csv");
    writeHeaderLine(r.c_str(), runsFileFormat);
    // The processor time comes before the switch count here, but after it in the file: this run
    // ends in "0,0.000120000".
    const TimedRun serial{0.000123456789, 1, 0.000120000004, 0};
    // A run of 2.4e-9 s still shows as 0.000000002, where six decimals would lose it. A processor
    // time of -1.0 is written as a bare "-1", without decimals. The second run was granted 1
    // thread of the 2 asked for, and its row keeps both numbers.
    const TimedRun runs[] = {{2.4e-9, 2, -1.0, 3}, {0.25, 1, -1.0, -1}};
    appendRunRows(r.c_str(), "pi", 100000, 1, &serial, 1);
    appendRunRows(r.c_str(), "vector", 1000000, 2, runs, 2);
    // A measurement taken up again numbers its runs on from its last.
    appendRunRows(r.c_str(), "vector", 1000000, 2, runs, 1, 3);
    // Asked for after the rows are written, so the test holds only if the identifier stays the
    // same throughout the process.
    const std::string id = runIdentifier();
    EXPECT_EQ(readFile(r),
              storedAsText("benchmark,size,nbThreads,run,seconds,grantedThreads,runId,"
                           "involuntarySwitches,processorSeconds\n"
                           "pi,100000,1,1,0.000123457,1," +
                           id +
                           ",0,0.000120000\n"
                           "vector,1000000,2,1,0.000000002,2," +
                           id +
                           ",3,-1\n"
                           "vector,1000000,2,2,0.250000000,1," +
                           id +
                           ",-1,-1\n"
                           "vector,1000000,2,3,0.000000002,2," +
                           id + ",3,-1\n"));
}

TEST_F(ResultFiles, HeaderStartsTheFileAnewAndRowsAccumulateAfterIt) {
    const std::string v = file("v.csv");
    for (int round = 0; round < 2; ++round) {
        writeHeaderLine(v.c_str(), vectorFileFormat);
        appendVectorRow(v.c_str(), 2, 100000, 0.5f, 1.0f, 0.5f, 0.25f);
        appendVectorRow(v.c_str(), 3, 100000, 0.5f, 1.0f, 0.5f, 0.25f);
    }
    // The header and the second round's two rows. Were the header appended instead of starting the
    // file anew, there would be 6 lines.
    EXPECT_EQ(readLines(v).size(), 3u);
}

// The second call replaces the first one's facts, so "compiler" is gone. Each control character
// becomes one "?", so "\r\t" gives two and no value can start a line of its own. A colon is
// replaced in a name but kept in a value, so the first colon on a line ends the name.
TEST_F(ResultFiles, EnvironmentFileHoldsOneFactALineWhateverTheValues) {
    const std::string e = file("e.txt");
    writeEnvironmentFile(e.c_str(), {{"processors available", "2"}, {"compiler", "first"}});
    writeEnvironmentFile(e.c_str(), {{"processors available", "8"},
                                     {"omp variable", "OMP_NOTE=two\nlines\r\tand \x1b[1mbold\x7f"},
                                     {"odd: name", "a value: with a colon"}});
    EXPECT_EQ(readFile(e), storedAsText("processors available: 8\n"
                                        "omp variable: OMP_NOTE=two?lines??and ?[1mbold?\n"
                                        "odd? name: a value: with a colon\n"));
}

struct WriterCase {
    const char* name;
    std::function<void(const char*)> write;
};

// A new writer belongs in this table: both failure tests below go through it, and the name tells
// which entry failed.
const WriterCase writers[] = {
    {"vectorHeader", [](const char* f) { writeHeaderLine(f, vectorFileFormat); }},
    {"piHeader", [](const char* f) { writeHeaderLine(f, piFileFormat); }},
    {"appendVectorRow", [](const char* f) { appendVectorRow(f, 2, 100000, 1, 1, 1, 1); }},
    {"appendPiRow", [](const char* f) { appendPiRow(f, 2, 100000, 1, 1, 1, 1, 3.0); }},
    {"runsHeader", [](const char* f) { writeHeaderLine(f, runsFileFormat); }},
    {"appendRunRows",
     [](const char* f) {
         const TimedRun runs[] = {{1.0, 2}, {1.0, 2}};
         appendRunRows(f, "pi", 100000, 2, runs, 2);
     }},
    {"writeEnvironmentFile",
     [](const char* f) {
         writeEnvironmentFile(f, {{"processors available", "2"}});
     }},
};

// Returns "no error" when nothing is thrown, so a writer that fails silently shows up as a wrong
// message. Exceptions other than OutputError pass through and fail the test.
std::string messageOf(const std::function<void(const char*)>& write, const std::string& f) {
    try {
        write(f.c_str());
    } catch (const OutputError& error) {
        return error.what();
    }
    return "no error";
}

// A directory stands where the file should go, so opening fails whatever the user's rights. The
// error code for this depends on the platform, hence the helper.
TEST_F(ResultFiles, EveryWriterReportsAFileItCannotOpen) {
    const std::string taken = file("taken.csv");
    std::filesystem::create_directory(taken);
    for (const auto& writer : writers) {
        EXPECT_EQ(messageOf(writer.write, taken),
                  "cannot open " + taken + ": " + std::strerror(errorOpeningADirectory()))
            << writer.name;
    }
}

// /dev/full opens normally and refuses each write with ENOSPC, so this reaches the failures after
// opening. The link gives the device a path in the scratch directory, and the message must name
// that path.
TEST_F(ResultFiles, EveryWriterReportsAFullDisk) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const std::string full = file("full.csv");
    std::filesystem::create_symlink("/dev/full", full);
    for (const auto& writer : writers) {
        EXPECT_EQ(messageOf(writer.write, full),
                  "cannot write " + full + ": " + std::strerror(ENOSPC))
            << writer.name;
    }
}

}  // namespace
