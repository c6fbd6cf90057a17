#include "benchmarks/benchmarks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "benchmarks/standard_random.h"
#include "harness/result_files.h"
#include "tests/support/csv_lines.h"
#include "tests/support/scratch_directory.h"

namespace {

// Runs the real sweeps once, in a scratch directory, for all tests below.
class RealSweeps : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch = new ScratchDirectory;
        WorkingDirectory inScratch(scratch->path());
        writeHeaderLine(vectorFileFormat.fileName, vectorFileFormat);
        runVectorBenchmark();
        writeHeaderLine(piFileFormat.fileName, piFileFormat);
        ::testing::internal::CaptureStdout();
        runPiBenchmark();
        console = new std::string(::testing::internal::GetCapturedStdout());
    }
    static void TearDownTestSuite() {
        delete console;
        delete scratch;
    }
    static std::vector<ResultRow> rows(const char* fileName) {
        return readResultRows(scratch->path() / fileName);
    }

    static ScratchDirectory* scratch;
    static std::string* console;
};

ScratchDirectory* RealSweeps::scratch = nullptr;
std::string* RealSweeps::console = nullptr;

void expectSweepOrderAndColumnRelations(const std::vector<ResultRow>& rows) {
    ASSERT_EQ(rows.size(), 80u);
    std::size_t index = 0;
    for (int size = 100000; size <= 1000000; size += 100000) {
        for (int nbThreads = 2; nbThreads <= 9; ++nbThreads, ++index) {
            const ResultRow& row = rows[index];
            SCOPED_TRACE("row " + std::to_string(index + 1));
            EXPECT_EQ(row.size, size);
            EXPECT_EQ(row.nbThreads, nbThreads);
            EXPECT_GT(row.executionTime, 0.0);
            EXPECT_GT(row.speedUp, 0.0);
            // Each printed figure may be off by half a unit of the sixth decimal.
            const double tolerance = 1.5e-6 + 1e-6 * row.speedUp;
            EXPECT_NEAR(row.efficacity, row.speedUp / row.nbThreads, tolerance);
            EXPECT_NEAR(row.realEfficacity, row.speedUp / 4.0, tolerance);
            if (row.nbThreads == 4) {
                EXPECT_EQ(row.efficacity, row.realEfficacity);
            }
        }
    }
}

TEST_F(RealSweeps, VectorRowsFollowTheSweep) {
    expectSweepOrderAndColumnRelations(rows(vectorFileFormat.fileName));
}

TEST_F(RealSweeps, PiRowsFollowTheSweepAndEstimatePi) {
    const auto piRows = rows(piFileFormat.fileName);
    expectSweepOrderAndColumnRelations(piRows);
    for (const ResultRow& row : piRows) EXPECT_EQ(row.pi, "3.141593") << row.size;
}

TEST_F(RealSweeps, PiPrintsOneConsoleLinePerRow) {
    const auto lines = splitLines(*console);
    const auto piRows = rows(piFileFormat.fileName);
    ASSERT_EQ(lines.size(), piRows.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        char time[32] = {};
        char pi[32] = {};
        int nbPas = 0;
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "Pas=%d CPUtime=%31s PI=%31s", &nbPas, time, pi), 3)
            << lines[i];
        EXPECT_EQ(nbPas, piRows[i].size);
        EXPECT_EQ(std::string(pi), piRows[i].pi);
        // The console shows the mean before it is narrowed to single precision.
        EXPECT_NEAR(std::atof(time), piRows[i].executionTime, 1.01e-6) << lines[i];
    }
}

// A loop that the optimiser deleted would time as nothing. A million pi steps
// need at least a million dependent additions: far over 0.1 ms on any machine,
// and a team of n threads can at best divide that by n. A million-element
// vector addition moves 12 MB, which no machine does in 10 microseconds.
TEST_F(RealSweeps, EveryTimedLoopReallyRan) {
    struct Bound {
        const char* fileName;
        double serialSeconds;
    };
    for (const Bound& bound :
         {Bound{piFileFormat.fileName, 1e-4}, Bound{vectorFileFormat.fileName, 1e-5}}) {
        for (const ResultRow& row : rows(bound.fileName)) {
            if (row.size != 1000000) continue;
            SCOPED_TRACE(std::string(bound.fileName) + " with " + std::to_string(row.nbThreads));
            EXPECT_GE(row.executionTime * row.speedUp, bound.serialSeconds);
            EXPECT_GE(row.executionTime, bound.serialSeconds / 2 / row.nbThreads);
        }
    }
}

}  // namespace

namespace {

// The vectors are filled from the standard generator's own sequence, as an
// unseeded rand() draws it, however it is drawn.
TEST(StandardSequence, DrawsWhatAnUnseededRandDraws) {
#if !defined(__GLIBC__)
    GTEST_SKIP() << "rand() itself draws the numbers here: there is no second sequence to compare";
#endif
    std::srand(1);  // the seed of a generator never seeded
    StandardSequence sequence;
    for (int i = 0; i < 100000; ++i) ASSERT_EQ(sequence.next15(), std::rand() % 32768) << i;
}

}  // namespace
