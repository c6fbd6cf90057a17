// The rank studies' files, read in process: what omp-speedup-mpi writes is
// taken, anything else refused with the file, the line and the fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "report/input/input_error.h"
#include "report/input/rank_tables.h"
#include "tests/support/scratch_directory.h"

namespace {

// Both headers stand without a line end, because the expected messages quote them as the reader
// prints them; each case adds its own "\n" after the header. The pi layout is the vector layout
// with nbPas in place of size and a seventh column.
const std::string vectorHeader = "ranks,nbThreads,size,executionTime,speedUp,efficacity";
const std::string piHeader = "ranks,nbThreads,nbPas,executionTime,speedUp,efficacity,pi";

// Binary mode keeps every "\n" a single byte on any platform, which matters to the cases about
// line ends. The stream closes on return, so the content is on disk before a reader opens the
// file.
void writeFile(const std::filesystem::path& file, const std::string& content) {
    std::ofstream out(file, std::ios::binary);
    out << content;
}

// The error reading `content` as the file `name` gives, or "" when it reads.
std::string readingError(const char* name, const std::string& content) {
    // A new directory for each call, so no case sees another's file. It is declared outside the
    // try because the handler still needs its path.
    ScratchDirectory scratch;
    writeFile(scratch / name, content);
    try {
        // The std::string makes this a comparison of characters; two const char* would compare
        // addresses. Any other name goes to the pi reader.
        if (std::string(name) == "out_mpi_vector.csv") {
            readMpiVectorResults(scratch.path());
        } else {
            readMpiPiResults(scratch.path());
        }
    } catch (const InputError& error) {
        const std::string message = error.what();
        // Without the scratch directory, which changes from run to run.
        const std::string directory = (scratch.path() / "").string();
        // rfind with position 0 can match only at the very start. A message that doesn't open with
        // the directory is returned whole, and so shows up in the failed comparison.
        return message.rfind(directory, 0) == 0 ? message.substr(directory.size()) : message;
    }
    // Only InputError is turned into text. Any other exception leaves the function and fails the
    // test that called it.
    return "";
}

struct BrokenRow {
    // Also the test's name in the suite below, so it has to be unique there and hold no spaces or
    // punctuation.
    const char* description;
    const char* file;
    std::string content;
    // The whole message, starting at the file name, since readingError cuts the directory off.
    std::string expectedError;
};

// GoogleTest finds this overload through the parameter's namespace, so it must stay beside
// BrokenRow. Without it a failure would show the struct as raw bytes.
void PrintTo(const BrokenRow& c, std::ostream* out) { *out << c.description; }

class BrokenRankFile : public ::testing::TestWithParam<BrokenRow> {};

// The comparison is exact: a changed word in a message fails the case, and so does a file that
// reads, since that gives "".
TEST_P(BrokenRankFile, IsRefusedWithItsFileAndLine) {
    const BrokenRow& c = GetParam();
    EXPECT_EQ(readingError(c.file, c.content), c.expectedError);
}

const std::string goodVectorRow = "2,1,1000000,0.000327,1.913779,0.956890\n";
const std::string goodPiRow = "2,1,1000000,0.001480,1.958784,0.979392,3.141593\n";

INSTANTIATE_TEST_SUITE_P(
    Report, BrokenRankFile,
    ::testing::Values(
        BrokenRow{"EmptyFile", "out_mpi_vector.csv", "",
                  "out_mpi_vector.csv:1: empty file, expected the header \"" + vectorHeader + "\""},
        BrokenRow{"HeaderOnly", "out_mpi_pi.csv", piHeader + "\n",
                  "out_mpi_pi.csv:2: no measurements after the header"},
        // The single-process layout under the rank study's name: the columns
        // would shift by one and every figure be misread.
        BrokenRow{
            "SingleProcessHeader", "out_mpi_vector.csv",
            "nbThreads,size,executionTime,speedUp,efficacity,realEfficacity\n" + goodVectorRow,
            "out_mpi_vector.csv:1: expected the header \"" + vectorHeader +
                "\", found \"nbThreads,size,executionTime,speedUp,efficacity,"
                "realEfficacity\""},
        BrokenRow{"VectorHeaderInThePiFile", "out_mpi_pi.csv", vectorHeader + "\n" + goodVectorRow,
                  "out_mpi_pi.csv:1: expected the header \"" + piHeader + "\", found \"" +
                      vectorHeader + "\""},
        BrokenRow{"TooFewFields", "out_mpi_pi.csv",
                  piHeader + "\n" + goodPiRow + "2,2,1000000,0.001150,2.520868,0.630217\n",
                  "out_mpi_pi.csv:3: expected 7 fields, found 6"},
        BrokenRow{"NoRanks", "out_mpi_vector.csv",
                  vectorHeader + "\n0,1,1000000,0.000327,1.913779,0.956890\n",
                  "out_mpi_vector.csv:2: field 1 (ranks): a run has at least 1 rank, found 0"},
        BrokenRow{"FractionalRanks", "out_mpi_vector.csv",
                  vectorHeader + "\n1.5,1,1000000,0.000327,1.913779,0.956890\n",
                  "out_mpi_vector.csv:2: field 1 (ranks): expected a whole number, found \"1.5\""},
        BrokenRow{"TeamOfNoThreads", "out_mpi_pi.csv",
                  piHeader + "\n2,0,1000000,0.001480,1.958784,0.979392,3.141593\n",
                  "out_mpi_pi.csv:2: field 2 (nbThreads): a team has at least 1 thread, found 0"},
        BrokenRow{"SizeZero", "out_mpi_pi.csv",
                  piHeader + "\n2,1,0,0.001480,1.958784,0.979392,3.141593\n",
                  "out_mpi_pi.csv:2: field 3 (nbPas): expected a positive size, found 0"},
        BrokenRow{"NaNTime", "out_mpi_vector.csv",
                  vectorHeader + "\n" + goodVectorRow + "2,2,1000000,nan,2.086667,0.521667\n",
                  "out_mpi_vector.csv:3: field 4 (executionTime): expected a finite decimal "
                  "number, found \"nan\""},
        BrokenRow{"TimeAboveADay", "out_mpi_vector.csv",
                  vectorHeader + "\n2,1,1000000,90000,1.913779,0.956890\n",
                  "out_mpi_vector.csv:2: field 4 (executionTime): 90000 cannot have been "
                  "measured (no timed run of a sweep lasts a day)"},
        // The bound counts every thread of every rank: 2 x 2 threads, 256.
        BrokenRow{"SpeedUpAbove64PerThreadOfAllRanks", "out_mpi_vector.csv",
                  vectorHeader + "\n2,2,1000000,0.000001,256.5,64.125000\n",
                  "out_mpi_vector.csv:2: field 5 (speedUp): 256.5 cannot have been measured (2 "
                  "ranks x 2 threads are at most 256 times as fast as one process)"},
        BrokenRow{"EfficacityAbove64", "out_mpi_pi.csv",
                  piHeader + "\n1,1,1000000,0.001480,1.958784,64.5,3.141593\n",
                  "out_mpi_pi.csv:2: field 6 (efficacity): 64.5 cannot have been measured (it is "
                  "the speed-up per thread, at most 64)"},
        // A writer that left the ranks out of the divisor.
        BrokenRow{"EfficacityOverTheThreadsOfOneRank", "out_mpi_vector.csv",
                  vectorHeader + "\n2,1,1000000,0.000327,1.913779,1.913779\n",
                  "out_mpi_vector.csv:2: field 6 (efficacity): 1.913779 is not the speed-up "
                  "1.913779 over the 2 threads of 2 ranks x 1 thread (0.9568895)"},
        // ... or the threads.
        BrokenRow{"EfficacityOverTheRanksAlone", "out_mpi_pi.csv",
                  piHeader + "\n2,2,1000000,0.001150,2.520868,1.260434,3.141593\n",
                  "out_mpi_pi.csv:2: field 6 (efficacity): 1.260434 is not the speed-up 2.520868 "
                  "over the 4 threads of 2 ranks x 2 threads (0.630217)"},
        BrokenRow{"PiNotANumber", "out_mpi_pi.csv",
                  piHeader + "\n2,1,1000000,0.001480,1.958784,0.979392,pi\n",
                  "out_mpi_pi.csv:2: field 7 (pi): expected a finite decimal number, found "
                  "\"pi\""},
        BrokenRow{"EmptyLineBetweenRuns", "out_mpi_vector.csv",
                  vectorHeader + "\n" + goodVectorRow + "\n" + goodVectorRow,
                  "out_mpi_vector.csv:3: empty line"},
        BrokenRow{"TruncatedLastLine", "out_mpi_vector.csv",
                  vectorHeader + "\n" + goodVectorRow + "2,2,1000000,0.00030",
                  "out_mpi_vector.csv:3: the last line has no line end (the file was cut short)"}),
    [](const auto& info) { return std::string(info.param.description); });

// What the six decimals of a float leave: the efficacity the writer printed
// next to its speed-up, with the largest speed-ups a run can show.
TEST(RankFile, TakesTheEfficacityAsPrintedFromSinglePrecision) {
    // The first quotient, 0.9568895, lies halfway between the two printed values, so both must
    // pass. In the last row 4000.123047 / 64 is 62.5019226, about 0.0000034 below the printed
    // 62.501926: floats between 32 and 64 are about 0.0000038 apart, so a tolerance of half the
    // sixth decimal would refuse a genuine row. That row also stays just under the bounds, 4096
    // for the speed-up and 64 for the efficacity.
    const char* rows[] = {
        "2,1,1000000,0.000327,1.913779,0.956890",   // the quotient ends in 5: either way
        "2,1,1000000,0.000327,1.913779,0.956889",   //
        "2,2,1000000,0.000300,2.086667,0.521667",   // 0.52166675
        "4,16,1000,0.000001,4000.123047,62.501926"  // a float's last digits at 62
    };
    for (const char* row : rows) {
        // Each row is read in a file of its own, and the streamed row tells which one failed.
        EXPECT_EQ(readingError("out_mpi_vector.csv", vectorHeader + "\n" + row + "\n"), "") << row;
    }
}

// The same rank count run twice into the same files: its later rows stand,
// and the results say how many rows were replaced and where the first was.
TEST(RankFile, KeepsTheLastRowOfARepeatedMeasurement) {
    ScratchDirectory scratch;
    writeFile(scratch / "out_mpi_vector.csv", vectorHeader +
                                                  "\n"
                                                  "1,1,1000,0.000010,0.900000,0.900000\n"
                                                  "1,2,1000,0.000008,1.200000,0.600000\n"
                                                  "2,1,1000,0.000007,1.300000,0.650000\n"
                                                  "2,1,1000,0.000006,1.500000,0.750000\n"
                                                  "1,2,1000,0.000007,1.400000,0.700000\n"
                                                  "2,1,1000,0.000005,1.700000,0.850000\n");
    const RankResults results = readMpiVectorResults(scratch.path());
    // Has to stop the test on a mismatch, as the loop below indexes three measurements.
    ASSERT_EQ(results.measurements.size(), 3u);
    EXPECT_EQ(results.nbReplaced, 3);
    EXPECT_EQ(results.firstRepeatedLine, 5);
    EXPECT_EQ(results.firstReplacedLine, 4);
    const double expected[][3] = {{1, 1, 0.9}, {1, 2, 1.4}, {2, 1, 1.7}};
    const int expectedLines[] = {2, 6, 7};
    for (std::size_t i = 0; i < 3; ++i) {
        const RankMeasurement& m = results.measurements[i];
        EXPECT_EQ(m.nbRanks, expected[i][0]);
        EXPECT_EQ(m.nbThreads, expected[i][1]);
        EXPECT_DOUBLE_EQ(m.speedUp, expected[i][2]);
        EXPECT_EQ(m.line, expectedLines[i]);
    }
}

// Runs of different rank counts follow each other, each over every size:
// the results are by size, then ranks, then threads, whatever came first.
TEST(RankFile, OrdersByTheSizeThenTheRanksThenTheThreads) {
    ScratchDirectory scratch;
    // The rows start with 2 ranks and put size 100 before 50, so file order fails each level of
    // the expected sort.
    writeFile(scratch / "out_mpi_pi.csv", piHeader +
                                              "\n"
                                              "2,1,100,0.000010,1.000000,0.500000,3.141601\n"
                                              "2,2,100,0.000010,1.000000,0.250000,3.141601\n"
                                              "2,1,50,0.000010,1.000000,0.500000,3.141626\n"
                                              "1,2,100,0.000010,1.000000,0.500000,3.141601\n"
                                              "1,1,50,0.000010,1.000000,1.000000,3.141626\n");
    const RankResults results = readMpiPiResults(scratch.path());
    std::vector<std::vector<int>> order;
    // The fields are put in sort order, so a failure prints the triples in the order they are
    // compared.
    for (const auto& m : results.measurements) order.push_back({m.size, m.nbRanks, m.nbThreads});
    const std::vector<std::vector<int>> expected{
        {50, 1, 1}, {50, 2, 1}, {100, 1, 2}, {100, 2, 1}, {100, 2, 2}};
    EXPECT_EQ(order, expected);
    // Five rows give two sizes and two rank counts: each value once, ascending.
    EXPECT_EQ(results.sizes(), (std::vector<int>{50, 100}));
    EXPECT_EQ(results.rankCounts(), (std::vector<int>{1, 2}));
    // 1 rank x 2 threads and 2 ranks x 1 thread at size 100 both make 2 threads, yet neither
    // replaces the other: ranks and threads count separately.
    EXPECT_EQ(results.nbReplaced, 0);
    EXPECT_EQ(results.name, "pi");
}

}  // namespace
