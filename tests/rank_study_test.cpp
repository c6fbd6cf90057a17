// The pieces of the rank study that need no MPI: how a loop is split over the
// ranks, the command line, and the files a series of runs adds to.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "benchmarks/rank_block.h"
#include "harness/rank_result_files.h"
#include "programs/mpi_command_line.h"
#include "tests/support/csv_lines.h"
#include "tests/support/scratch_directory.h"

namespace {

// Every item exactly once, in rank order, the blocks' lengths at most one
// apart and the longer ones first.
TEST(RankBlock, SplitsEveryItemOnceInNearEqualContiguousBlocks) {
    struct Split {
        int count;
        int nbRanks;
    };
    // The splits cover no items, fewer items than ranks (31 over 32), an exact division and
    // remainders. The largest int is there because a product such as count times rank would
    // overflow an int long before the last rank.
    const Split splits[] = {{0, 1},  {1, 1},   {1, 3},       {7, 3},           {9, 3},
                            {10, 4}, {31, 32}, {1000000, 7}, {2147483647, 64}, {2147483647, 3}};
    for (const Split& split : splits) {
        SCOPED_TRACE(std::to_string(split.count) + " items over " + std::to_string(split.nbRanks) +
                     " ranks");
        int expectedBegin = 0;
        // Starting from the whole count lets the first rank pass the comparison with its
        // predecessor, since no block may hold more than that.
        int previousLength = split.count;
        // Each block must begin where the one before it ended, which rules out gaps and overlaps.
        // Seven items over 3 ranks have to give lengths 3, 2 and 2, ending at 3, 5 and 7.
        for (int rank = 0; rank < split.nbRanks; ++rank) {
            const RankBlock block = rankBlock(split.count, rank, split.nbRanks);
            EXPECT_EQ(block.begin, expectedBegin);
            EXPECT_GE(block.length(), split.count / split.nbRanks);
            EXPECT_LE(block.length(), split.count / split.nbRanks + 1);
            EXPECT_LE(block.length(), previousLength);
            previousLength = block.length();
            expectedBegin = block.end;
        }
        // Lengths 2, 2 and 2 for seven items would pass every check in the loop; only this
        // comparison, 6 against 7, shows the lost item.
        EXPECT_EQ(expectedBegin, split.count);
    }
}

// One command line and what it must lead to. When `error` is set the test returns before reading
// `append` and `teamSizes`, so refused cases fill them with false and {}.
struct MpiCommandCase {
    const char* description;
    std::vector<std::string> arguments;
    bool append;
    std::vector<int> teamSizes;
    std::string error;  // "" when accepted
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct; a failing case is then shown by its description.
void PrintTo(const MpiCommandCase& c, std::ostream* out) { *out << c.description; }

class MpiCommandLine : public ::testing::TestWithParam<MpiCommandCase> {};

TEST_P(MpiCommandLine, ComesToTheStudyOrNamesTheMisuse) {
    const MpiCommandCase& c = GetParam();
    // A fixed count keeps the default teams at 1 to 4 whatever machine runs the test.
    constexpr int nbProcessors = 4;
    if (!c.error.empty()) {
        try {
            parseMpiCommand(c.arguments, nbProcessors);
            // Reached only if the parser accepted a misuse. The failure is recorded without
            // throwing, so the handler below does not see it, and an exception of another type
            // escapes and fails the test.
            ADD_FAILURE() << "accepted";
        } catch (const SweepUsageError& error) {
            EXPECT_EQ(error.what(), c.error);
        }
        return;
    }
    const MpiCommand command = parseMpiCommand(c.arguments, nbProcessors);
    EXPECT_EQ(command.append, c.append);
    EXPECT_EQ(command.sweep.study.teamSizes, c.teamSizes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MpiCommandLine,
    ::testing::Values(
        MpiCommandCase{"defaults: teams of 1 up to the processors", {}, false, {1, 2, 3, 4}, ""},
        MpiCommandCase{"a team of 1 is measured", {"--threads", "1"}, false, {1}, ""},
        MpiCommandCase{
            "--append anywhere", {"--threads", "2", "--append", "--runs", "3"}, true, {2}, ""},
        MpiCommandCase{"--append is no option's value",
                       {"--out", "--append"},
                       false,
                       {},
                       "--out needs a value"},
        MpiCommandCase{
            "--append twice", {"--append", "--append"}, false, {}, "--append given twice"},
        MpiCommandCase{
            "--append with a value", {"--append=yes"}, false, {}, "--append takes no value"},
        MpiCommandCase{"team 0", {"--threads", "0:2"}, false, {}, "--threads: team 0 is below 1"}));

// The tests open files by bare name, so they rely on `inScratch`. It must stay declared after
// `scratch`, whose path it takes; destruction runs in reverse, so it also goes first.
class RankResultFiles : public ::testing::Test {
protected:
    ScratchDirectory scratch;
    WorkingDirectory inScratch{scratch.path()};
};

TEST_F(RankResultFiles, TellWhetherAFileMayBeAddedTo) {
    struct FileCase {
        const char* description;
        const char* content;  // nullptr: no file
        HeaderState state;
    };
    const std::string header = mpiPiFileFormat.header();
    // A named string, because the table below keeps only the pointer from `c_str()`, which must
    // stay valid through the loop.
    const std::string rows = header + "\n1,2,1000,0.000010,1.500000,0.750000,3.141593\n";
    // The layouts are spelled out while the header asked for comes from `mpiPiFileFormat`, so
    // renaming or moving a column there makes the matching cases fail.
    const FileCase cases[] = {
        {"no file", nullptr, HeaderState::absent},
        {"an empty file", "", HeaderState::absent},
        {"the header alone", "ranks,nbThreads,nbPas,executionTime,speedUp,efficacity,pi\n",
         HeaderState::matching},
        {"the header and rows", rows.c_str(), HeaderState::matching},
        {"the header without its line end",
         "ranks,nbThreads,nbPas,executionTime,speedUp,efficacity,pi", HeaderState::matching},
        {"the single-process layout",
         "nbThreads,nbPas,executionTime,speedUp,efficacity,realEfficacity,pi\n",
         HeaderState::differing},
        {"the vector layout", "ranks,nbThreads,size,executionTime,speedUp,efficacity\n",
         HeaderState::differing},
        {"the header with CRLF", "ranks,nbThreads,nbPas,executionTime,speedUp,efficacity,pi\r\n",
         HeaderState::differing},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.description);
        // Clears the previous case's file, so that a case with null content really meets no file;
        // removing a missing file is no error.
        std::filesystem::remove("file.csv");
        if (c.content != nullptr) {
            // Binary mode writes the line ends as given, on which the CRLF case depends.
            std::FILE* fp = std::fopen("file.csv", "wb");
            ASSERT_NE(fp, nullptr);
            std::fputs(c.content, fp);
            std::fclose(fp);
        }
        EXPECT_EQ(headerStateOf("file.csv", mpiPiFileFormat.header()), c.state);
    }
}

// Rows follow the header in the printf formats of the single-process files,
// the serial runs filed with no team.
TEST_F(RankResultFiles, RowsAreWrittenInTheDocumentedFormats) {
    // The header goes in first and the row is added behind it, so the lines read back also show
    // that appending keeps what the file held.
    writeHeaderLine(mpiVectorFileFormat.fileName, mpiVectorFileFormat);
    appendMpiVectorRow(mpiVectorFileFormat.fileName, 2, 3, 1000000, 0.00125f, 4.5f, 0.75f);
    writeHeaderLine(mpiPiFileFormat.fileName, mpiPiFileFormat);
    appendMpiPiRow(mpiPiFileFormat.fileName, 3, 1, 999, 0.5f, 2.25f, 0.75f, 3.14159265358979);
    writeHeaderLine(mpiRunsFileFormat.fileName, mpiRunsFileFormat);
    const TimedRun runs[] = {{0.001, 1, -1.0}, {0.0015, 1, -1.0}};
    appendMpiRunRows(mpiRunsFileFormat.fileName, "vector", 1, 1000, 0, runs, 2);

    EXPECT_EQ(readLines(mpiVectorFileFormat.fileName),
              (std::vector<std::string>{"ranks,nbThreads,size,executionTime,speedUp,efficacity",
                                        "2,3,1000000,0.001250,4.500000,0.750000"}));
    EXPECT_EQ(readLines(mpiPiFileFormat.fileName),
              (std::vector<std::string>{"ranks,nbThreads,nbPas,executionTime,speedUp,efficacity,pi",
                                        "3,1,999,0.500000,2.250000,0.750000,3.141593"}));
    const std::vector<std::string> runLines = readLines(mpiRunsFileFormat.fileName);
    ASSERT_EQ(runLines.size(), 3u);
    EXPECT_EQ(runLines[0], "benchmark,ranks,size,nbThreads,run,seconds,grantedThreads,runId");
    // `rfind` from position 0 tests only whether the line starts with this text. The prefix stops
    // before the run id, which is left unchecked; runs count from 1 and seconds carry nine
    // decimals.
    EXPECT_EQ(runLines[1].rfind("vector,1,1000,0,1,0.001000000,1,", 0), 0u) << runLines[1];
    EXPECT_EQ(runLines[2].rfind("vector,1,1000,0,2,0.001500000,1,", 0), 0u) << runLines[2];
}

}  // namespace
