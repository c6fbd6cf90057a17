// Every bound a reader holds a file to, pinned by a pair of values: one just
// inside it, which reads, and one just outside, which is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "report/input/input_error.h"
#include "report/input/measured_limits.h"
#include "report/input/rank_tables.h"
#include "report/input/report_inputs.h"
#include "tests/report_fixture.h"
#include "tests/support/csv_lines.h"
#include "tests/support/scratch_directory.h"

namespace {

// Replaces whatever the file held and writes the bytes unchanged. The stream closes on return, so
// a reader called next finds the complete content.
void writeFile(const std::filesystem::path& file, const std::string& content) {
    std::ofstream out(file, std::ios::binary);
    out << content;
}

// The fixture file `name` with the lines from `first` on replaced by `lines`.
std::string fixtureWith(const char* name, std::size_t first,
                        const std::vector<std::string>& lines) {
    auto text = readLines(std::filesystem::path(OMP_SPEEDUP_TEST_DATA) / "report" / name);
    for (std::size_t i = 0; i < lines.size(); ++i) text.at(first - 1 + i) = lines[i];
    std::string content;
    for (const auto& line : text) content += line + "\n";
    return content;
}

// The two contents should differ only in the value under test, so that a refusal can come from
// nothing else.
struct BoundPair {
    const char* description;
    const char* file;
    std::string inside;   // the file's content just inside the bound: it reads
    std::string outside;  // just outside: refused, naming
    std::string problem;  // this, after the directory
};

void PrintTo(const BoundPair& c, std::ostream* out) { *out << c.description; }

// The problems the report finds in the fixture with `file` replaced.
std::vector<std::string> problemsWith(const char* file, const std::string& content) {
    // A fresh copy of the fixture for each call keeps the inside and outside readings apart.
    ScratchDirectory scratch;
    copyReportFixture(scratch.path());
    writeFile(scratch / file, content);
    std::vector<std::string> problems = readReportInputs(scratch.path()).problems;
    // Joining an empty name adds the trailing separator, so erasing the prefix leaves messages
    // that start with the file name, such as "out_pi.csv:2:". Problems that do not start with the
    // directory stay whole.
    const std::string prefix = (scratch.path() / "").string();
    for (std::string& problem : problems)
        if (problem.rfind(prefix, 0) == 0) problem.erase(0, prefix.size());
    return problems;
}

// Vector size 100000 with 2 threads: its row, and its five runs.
std::string vectorRowTimed(const char* seconds) {
    // Only the time varies; the other columns keep agreeing with each other, 0.679999 over 2
    // threads being 0.340000 and a quarter of it 0.170000.
    return fixtureWith("out_vector.csv", 2,
                       {std::string("2,100000,") + seconds + ",0.679999,0.340000,0.170000"});
}
const std::string runsOfOneSecond =
    fixtureWith("out_runs.csv", 7,
                {"vector,100000,2,1,0.999000000,2,5f3c9a1e7b2d4c80",
                 "vector,100000,2,2,0.999500000,2,5f3c9a1e7b2d4c80",
                 "vector,100000,2,3,1.000000000,2,5f3c9a1e7b2d4c80",
                 "vector,100000,2,4,1.000500000,2,5f3c9a1e7b2d4c80",
                 "vector,100000,2,5,1.001000000,2,5f3c9a1e7b2d4c80"});

std::string piRowWith(const char* pi) {
    return fixtureWith("out_pi.csv", 2,
                       {std::string("2,100000,0.000294,1.360000,0.680000,0.340000,") + pi});
}
// The speed-up stays 0.679999 even when the last field is 32.000000, and that row is expected to
// read: the field is held to its own range here, not to the other columns.
std::string vectorRowWithRealEfficacity(const char* realEfficacity) {
    return fixtureWith("out_vector.csv", 2,
                       {std::string("2,100000,0.000059,0.679999,0.340000,") + realEfficacity});
}

class SweepFileBound : public ::testing::TestWithParam<BoundPair> {};

TEST_P(SweepFileBound, ReadsJustInsideAndRefusesJustOutside) {
    const BoundPair& c = GetParam();
    // Whole lists are compared, so the inside value must raise no problem at all and the outside
    // one exactly the expected problem.
    EXPECT_EQ(problemsWith(c.file, c.inside), std::vector<std::string>{});
    EXPECT_EQ(problemsWith(c.file, c.outside), std::vector<std::string>{c.problem});
}

// Each pair is one unit of the sixth decimal apart, the smallest step a six-decimal column can
// show.
const std::vector<BoundPair> sweepFileBounds = {
    // A quarter of the most a team of 2 can reach, 64 x 2.
    {"RealEfficacityAQuarterOfTheMostSpeedUp", "out_vector.csv",
     vectorRowWithRealEfficacity("32.000000"), vectorRowWithRealEfficacity("32.000001"),
     "out_vector.csv:2: field 6 (realEfficacity): 32.000001 cannot have been measured (it is a "
     "quarter of the speed-up, a team of 2 is at most 128 times as fast as one thread)"},
    {"PiAtItsLowest", "out_pi.csv", piRowWith("3.141592"), piRowWith("3.141591"),
     "out_pi.csv:2: field 7 (pi): 3.141591 cannot have been measured (a midpoint estimate lies "
     "from 3.141592 to 3.2)"},
    {"PiAtItsHighest", "out_pi.csv", piRowWith("3.200000"), piRowWith("3.200001"),
     "out_pi.csv:2: field 7 (pi): 3.200001 cannot have been measured (a midpoint estimate lies "
     "from 3.141592 to 3.2)"},
};

// Descriptions become test names here, so they must be unique and hold only letters, digits and
// underscores. The prefix makes the suite Report/SweepFileBound; without it the name would clash
// with the plain TEST suite below, which has another fixture class.
INSTANTIATE_TEST_SUITE_P(Report, SweepFileBound, ::testing::ValuesIn(sweepFileBounds),
                         [](const auto& info) { return std::string(info.param.description); });

// The runs' median against the row's time: the file rounds to six decimals,
// and the reader allows a ten-thousandth of the time beyond that.
TEST(SweepFileBound, RunsMatchTheirRowWithinATenThousandth) {
    ScratchDirectory scratch;
    copyReportFixture(scratch.path());
    // The runs are written once and stay; each pass of the loop replaces only the row they are
    // compared with.
    writeFile(scratch / "out_runs.csv", runsOfOneSecond);
    struct Case {
        const char* rowSeconds;  // the runs' median is 1 s
        bool read;
    };
    // 1.000100 and 0.999900 lie a ten-thousandth from the median and read. 1.000102 and 0.999898
    // lie 0.000102 away, beyond that tolerance even with half a unit of the sixth decimal,
    // 0.0000005, added for rounding.
    for (const Case c : {Case{"1.000100", true}, Case{"0.999900", true}, Case{"1.000102", false},
                         Case{"0.999898", false}}) {
        SCOPED_TRACE(c.rowSeconds);
        writeFile(scratch / "out_vector.csv", vectorRowTimed(c.rowSeconds));
        const std::vector<std::string> problems = readReportInputs(scratch.path()).problems;
        if (c.read) {
            EXPECT_EQ(problems, std::vector<std::string>{});
        } else {
            // Stops the test here unless there is exactly one problem, since the next check
            // indexes it.
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_NE(problems[0].find("the 5 runs of vector size 100000 with 2 threads have the "
                                       "median 1.000000 s, but"),
                      std::string::npos)
                << problems[0];
        }
    }
}

std::string rankPiFile(const char* pi) {
    return std::string("ranks,nbThreads,nbPas,executionTime,speedUp,efficacity,pi\n") +
           "2,1,1000000,0.001480,1.958784,0.979392," + pi + "\n";
}

TEST(RankFileBound, PiLiesWhereAMidpointEstimateCan) {
    struct Case {
        const char* pi;
        bool read;
    };
    for (const Case c : {Case{"3.141593", true}, Case{"3.200000", true}, Case{"42", false},
                         Case{"3.141591", false}, Case{"3.200001", false}}) {
        SCOPED_TRACE(c.pi);
        ScratchDirectory scratch;
        writeFile(scratch / "out_mpi_pi.csv", rankPiFile(c.pi));
        // Stays empty when the file reads; an exception other than InputError is not caught and
        // fails the test.
        std::string problem;
        try {
            readMpiPiResults(scratch.path());
        } catch (const InputError& error) {
            problem = error.what();
        }
        if (c.read) {
            EXPECT_EQ(problem, "");
        } else {
            // The message still begins with the scratch directory, so it is searched for the
            // expected part. The value is expected as the file spells it, "42" and not 42.000000.
            EXPECT_NE(problem.find("out_mpi_pi.csv:2: field 7 (pi): " + std::string(c.pi) +
                                   " cannot have been measured"),
                      std::string::npos)
                << problem;
        }
    }
}

std::string limitsFileWith(const std::string& row) {
    return "quantity,nbThreads,size,median,lowest,highest,unit,grantedThreads\n" + row + "\n";
}

// The problem reading out_limits.csv holding `row`, without the directory,
// or "" when it reads.
std::string limitsProblem(const std::string& row) {
    ScratchDirectory scratch;
    writeFile(scratch / "out_limits.csv", limitsFileWith(row));
    try {
        readMeasuredLimits(scratch.path());
    } catch (const InputError& error) {
        const std::string message = error.what();
        const std::string prefix = (scratch.path() / "").string();
        return message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message;
    }
    return "";
}

TEST(LimitsFileBound, EachFigureOfARowIsHeldToItsQuantitysRange) {
    struct Case {
        const char* row;
        std::string problem;  // "" when it reads
    };
    // A day is 24 x 3600 x 1000000 = 86400000000 microseconds. The bound itself reads and one
    // microsecond more is refused, with either sign.
    const std::string dayOfRegion =
        " cannot have been measured (a region costs less than a day, either way)";
    // Each refused row has one field outside its range or in the wrong unit. A median of 1e308
    // also exceeds its row's highest figure, and a highest of -1 lies below its lowest, yet the
    // range problem is the one expected.
    const Case cases[] = {
        {"forkJoinLoop,2,0,20.000,18.000,86400000000,us,2", ""},
        {"forkJoinLoop,2,0,-1.000,-86400000000,25.000,us,2", ""},
        {"forkJoinLoop,2,0,20.000,18.000,86400000001,us,2",
         "out_limits.csv:2: field 6 (highest): 86400000001" + dayOfRegion},
        {"forkJoinReduction,2,0,20.000,-86400000001,25.000,us,2",
         "out_limits.csv:2: field 5 (lowest): -86400000001" + dayOfRegion},
        {"forkJoinLoop,2,0,1e308,18.000,25.000,us,2",
         "out_limits.csv:2: field 4 (median): 1e308" + dayOfRegion},
        {"bandwidth,2,1000000,18.000,16.000,1000000,GB/s,2", ""},
        {"bandwidth,2,1000000,18.000,16.000,1000001,GB/s,2",
         "out_limits.csv:2: field 6 (highest): 1000001 cannot have been measured (no memory moves "
         "more than 1e+06 GB/s)"},
        {"bandwidth,2,1000000,18.000,16.000,19.000,MB/s,2",
         "out_limits.csv:2: field 7 (unit): bandwidth is in GB/s, found \"MB/s\""},
        {"forkJoinLoop,2,0,20.000,18.000,25.000,ms,2",
         "out_limits.csv:2: field 7 (unit): forkJoinLoop is in us, found \"ms\""},
        {"cacheL2,1,0,512.000,512.000,512.000,MiB,0",
         "out_limits.csv:2: field 7 (unit): cacheL2 is in KiB, found \"MiB\""},
        {"cacheL2,1,0,512.000,512.000,-1,KiB,0",
         "out_limits.csv:2: field 6 (highest): -1 cannot have been measured (a cache holds from 0 "
         "to 1.07374e+09 KiB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // The whole message is compared, with "" for a row that reads, so the field number, the
        // column name and the quoted value are all pinned.
        EXPECT_EQ(limitsProblem(c.row), c.problem);
    }
}

}  // namespace
