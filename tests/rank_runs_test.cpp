// out_mpi_runs.csv read in process: every run omp-speedup-mpi writes comes back
// typed, anything else is refused with the file, the line and the fault.
#include "report/input/rank_runs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "report/input/input_error.h"
#include "tests/support/scratch_directory.h"

namespace {

// Unlike a bare header, this one includes its line end, so rows can be appended directly.
const std::string header = "benchmark,ranks,size,nbThreads,run,seconds,grantedThreads,runId\n";
// nbThreads 0 marks a serial run, though its grantedThreads is 1.
const std::string serialRuns =
    "vector,1,1000,0,1,0.000100000,1,00112233aabbccdd\n"
    "vector,1,1000,0,2,0.000110000,1,00112233aabbccdd\n";
// The second run asked for 4 threads and was granted 3, which is a valid row.
const std::string teamRuns =
    "vector,2,1000,4,1,0.000020000,4,00112233aabbccdd\n"
    "vector,2,1000,4,2,0.000021000,3,00112233aabbccdd\n";

// Written in binary so that the bytes, line ends included, are exactly those of the case.
void writeFile(const std::filesystem::path& file, const std::string& content) {
    std::ofstream out(file, std::ios::binary);
    out << content;
}

// The error reading `content` as out_mpi_runs.csv gives, or "" when it reads.
std::string readingError(const std::string& content) {
    ScratchDirectory scratch;
    writeFile(scratch / "out_mpi_runs.csv", content);
    try {
        // The result is dropped: here only the throw matters.
        readRankRuns(scratch.path());
    } catch (const InputError& error) {
        const std::string message = error.what();
        // The empty component adds the trailing separator, so what remains of the message begins
        // with the file name.
        const std::string directory = (scratch.path() / "").string();
        return message.rfind(directory, 0) == 0 ? message.substr(directory.size()) : message;
    }
    return "";
}

TEST(RankRuns, NoFileIsNothing) {
    ScratchDirectory scratch;
    // A missing file gives an empty result and no exception, whereas an existing file of zero
    // bytes is refused, as the EmptyFile case shows.
    EXPECT_FALSE(readRankRuns(scratch.path()).has_value());
}

TEST(RankRuns, RowsComeBackTypedInTheOrderOfTheFile) {
    ScratchDirectory scratch;
    // A second run of 2 ranks, appended with --append, numbers its runs anew.
    writeFile(
        scratch / "out_mpi_runs.csv",
        header + serialRuns + teamRuns + "vector,2,1000,4,1,0.000019000,4,ffeeddcc00112233\n");
    const auto recorded = readRankRuns(scratch.path());
    // The lines below dereference the result, which is undefined when it is empty, so the test
    // must stop here.
    ASSERT_TRUE(recorded.has_value());
    EXPECT_EQ(recorded->file, scratch / "out_mpi_runs.csv");
    // All five rows are kept, including the two that share benchmark, size, ranks, threads and run
    // number.
    ASSERT_EQ(recorded->runs.size(), 5u);
    const RecordedRankRun& serial = recorded->runs[1];
    EXPECT_TRUE(serial.serial());
    EXPECT_EQ(serial.benchmark, "vector");
    EXPECT_EQ(serial.nbRanks, 1);
    EXPECT_EQ(serial.size, 1000);
    EXPECT_EQ(serial.run, 2);
    EXPECT_DOUBLE_EQ(serial.seconds, 0.00011);
    EXPECT_EQ(serial.line, 3);
    const RecordedRankRun& team = recorded->runs[3];
    EXPECT_FALSE(team.serial());
    EXPECT_EQ(team.nbRanks, 2);
    EXPECT_EQ(team.nbThreads, 4);
    EXPECT_EQ(team.run, 2);
    // The granted count is kept apart from the requested 4 checked above.
    EXPECT_EQ(team.grantedThreads, 3);
    EXPECT_EQ(team.runId, "00112233aabbccdd");
    // Run 1 after run 2 is accepted only because the runId differs; under the same identifier the
    // numbering would have to go on with 3.
    EXPECT_EQ(recorded->runs[4].runId, "ffeeddcc00112233");
    EXPECT_EQ(recorded->runs[4].run, 1);
}

TEST(RankRuns, ATeamOfOneThreadIsNotTheSerialRun) {
    ScratchDirectory scratch;
    // grantedThreads is 1 here just as in a serial row, so nbThreads, 1 against 0, is what tells
    // them apart.
    writeFile(scratch / "out_mpi_runs.csv",
              header + "pi,1,1000,1,1,0.000100000,1,00112233aabbccdd\n");
    const auto recorded = readRankRuns(scratch.path());
    ASSERT_TRUE(recorded.has_value());
    ASSERT_EQ(recorded->runs.size(), 1u);
    EXPECT_FALSE(recorded->runs[0].serial());
}

struct BrokenRuns {
    // Shown through PrintTo only. The suite below passes no naming function, so its tests are
    // numbered and this text is what identifies a failing case.
    const char* description;
    std::string content;
    std::string expectedError;
};

// Has to share BrokenRuns' namespace for GoogleTest to pick it up.
void PrintTo(const BrokenRuns& c, std::ostream* out) { *out << c.description; }

class BrokenRankRuns : public ::testing::TestWithParam<BrokenRuns> {};

// A case whose content reads without error also fails here, as "" never equals an expected
// message.
TEST_P(BrokenRankRuns, AreRefusedWithTheirLine) {
    EXPECT_EQ(readingError(GetParam().content), GetParam().expectedError);
}

INSTANTIATE_TEST_SUITE_P(
    RankRuns, BrokenRankRuns,
    ::testing::Values(
        BrokenRuns{"EmptyFile", "",
                   "out_mpi_runs.csv:1: empty file, expected the header \"" +
                       header.substr(0, header.size() - 1) + "\""},
        // out_runs.csv's layout: its columns are all the rank runs', but for
        // the rank count.
        BrokenRuns{"SingleProcessHeader",
                   "benchmark,size,nbThreads,run,seconds,grantedThreads,runId\n",
                   "out_mpi_runs.csv:1: no column \"ranks\" in the header \"benchmark,size,"
                   "nbThreads,run,seconds,grantedThreads,runId\", which every layout of "
                   "out_mpi_runs.csv has"},
        BrokenRuns{"NoRunId", header + "vector,1,1000,0,1,0.000100000,1\n",
                   "out_mpi_runs.csv:2: expected 8 fields, found 7"},
        BrokenRuns{"EmptyRunId", header + "vector,1,1000,0,1,0.000100000,1,\n",
                   "out_mpi_runs.csv:2: field 8 (runId): expected the run's identifier, found "
                   "nothing"},
        BrokenRuns{"UnknownBenchmark", header + "matrix,1,1000,0,1,0.000100000,1,0011\n",
                   "out_mpi_runs.csv:2: field 1 (benchmark): expected vector or pi, found "
                   "\"matrix\""},
        BrokenRuns{"NoRanks", header + "pi,0,1000,2,1,0.000100000,2,0011\n",
                   "out_mpi_runs.csv:2: field 2 (ranks): expected at least 1, found 0"},
        BrokenRuns{"SizeZero", header + "pi,1,0,2,1,0.000100000,2,0011\n",
                   "out_mpi_runs.csv:2: field 3 (size): expected at least 1, found 0"},
        BrokenRuns{"NegativeTeam", header + "pi,1,1000,-1,1,0.000100000,1,0011\n",
                   "out_mpi_runs.csv:2: field 4 (nbThreads): expected at least 0, found -1"},
        BrokenRuns{"FractionalTeam", header + "pi,1,1000,2.5,1,0.000100000,2,0011\n",
                   "out_mpi_runs.csv:2: field 4 (nbThreads): expected a whole number, found "
                   "\"2.5\""},
        BrokenRuns{"SerialRunOnTwoRanks", header + "pi,2,1000,0,1,0.000100000,1,0011\n",
                   "out_mpi_runs.csv:2: field 4 (nbThreads): 0 files the serial runs, which are "
                   "1 rank's, found 2 ranks"},
        BrokenRuns{"NoTeamGranted", header + "pi,2,1000,2,1,0.000100000,0,0011\n",
                   "out_mpi_runs.csv:2: field 7 (grantedThreads): expected at least 1, found 0"},
        BrokenRuns{"NegativeTime", header + "pi,2,1000,2,1,-0.000100000,2,0011\n",
                   "out_mpi_runs.csv:2: field 6 (seconds): must not be negative, found "
                   "-0.000100000"},
        BrokenRuns{"TimeAboveADay", header + "pi,2,1000,2,1,90000.000000000,2,0011\n",
                   "out_mpi_runs.csv:2: field 6 (seconds): 90000.000000000 cannot have been "
                   "measured (no timed run of a sweep lasts a day)"},
        BrokenRuns{"RunZero", header + "pi,2,1000,2,0,0.000100000,2,0011\n",
                   "out_mpi_runs.csv:2: field 5 (run): expected at least 1, found 0"},
        BrokenRuns{"FirstRunMissing", header + "pi,2,1000,2,2,0.000100000,2,0011\n",
                   "out_mpi_runs.csv:2: field 5 (run): run 2 of pi size 1000, 2 ranks x 2 "
                   "threads, of run 0011 comes first: expected run 1"},
        BrokenRuns{"RunFiledTwice",
                   header + serialRuns + "vector,1,1000,0,2,0.000120000,1,00112233aabbccdd\n",
                   "out_mpi_runs.csv:4: field 5 (run): run 2 of vector size 1000, the serial "
                   "runs, of run 00112233aabbccdd follows run 2 on line 3: expected run 3"},
        BrokenRuns{"RunSkipped",
                   header + "pi,1,1000,1,1,0.000100000,1,0011\npi,1,1000,1,3,0.000100000,1,0011\n",
                   "out_mpi_runs.csv:3: field 5 (run): run 3 of pi size 1000, 1 rank x 1 thread, "
                   "of run 0011 follows run 1 on line 2: expected run 2"},
        BrokenRuns{"CutShort", header + "pi,1,1000,1,1,0.000100000,1,0011",
                   "out_mpi_runs.csv:2: the last line has no line end (the file was cut "
                   "short)"}));

}  // namespace
