// Result files read by column name: a file is read from its own header line,
// so columns in another order, columns a newer writer appended and older
// layouts all read right, and a file that lacks a column every layout has is
// refused naming it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "harness/result_formats.h"
#include "report/input/csv_input.h"
#include "report/input/input_error.h"
#include "report/input/measured_limits.h"
#include "report/input/rank_runs.h"
#include "report/input/rank_tables.h"
#include "report/input/result_tables.h"
#include "report/input/timed_runs.h"
#include "tests/support/scratch_directory.h"

namespace {

// Binary mode keeps each "\n" a single byte on Windows too, so the reader gets exactly the text
// given. An existing file is replaced, which the last test needs as it writes two layouts to one
// path. The stream closes on return, so the content is complete before a reader opens the file.
void writeFile(const std::filesystem::path& file, const std::string& content) {
    std::ofstream out(file, std::ios::binary);
    out << content;
}

TEST(ColumnsByName, RunsInAnotherOrderWithANewerColumnReadAsWritten) {
    ScratchDirectory scratch;
    // The names come from the format definitions, here and in the tests below, so the files stand
    // where the readers look for them. The unknown last column holds text, which must not disturb
    // the columns before it.
    writeFile(scratch / runsFileFormat.fileName,
              "seconds,runId,nbThreads,benchmark,processorSeconds,run,size,grantedThreads,"
              "involuntarySwitches,newerColumn\n"
              "0.000200000,abc,1,vector,0.000190000,1,1000,1,3,x\n"
              "0.000110000,abc,2,vector,-1,1,1000,2,0,y\n");
    const auto recorded = readTimedRuns(scratch.path());
    // An assertion, not an expectation: the lines below dereference the optional and index the
    // runs, so the test has to stop here when nothing was read.
    ASSERT_TRUE(recorded.has_value());
    EXPECT_TRUE(recorded->namesItsRuns);
    ASSERT_EQ(recorded->runs.size(), 2u);
    const RecordedRun& serial = recorded->runs[0];
    EXPECT_EQ(serial.benchmark, "vector");
    EXPECT_EQ(serial.size, 1000);
    EXPECT_EQ(serial.nbThreads, 1);
    EXPECT_EQ(serial.run, 1);
    EXPECT_DOUBLE_EQ(serial.seconds, 0.0002);
    EXPECT_EQ(serial.grantedThreads, 1);
    EXPECT_EQ(serial.runId, "abc");
    EXPECT_EQ(serial.involuntarySwitches, 3);
    EXPECT_DOUBLE_EQ(serial.processorSeconds, 0.00019);
    EXPECT_EQ(recorded->runs[1].grantedThreads, 2);
    // The second row records -1 as its processor time. Only the sign is checked, because a
    // negative value stands for a time that was not recorded.
    EXPECT_LT(recorded->runs[1].processorSeconds, 0);
}

// Each older layout of out_runs.csv: what it lacks reads as not recorded.
struct OlderRuns {
    // Becomes the last part of the test's name, so it must be unique in its suite and hold only
    // letters, digits or underscores.
    const char* name;
    std::string header;
    std::string row;
    bool namesItsRuns;
    // The count expected from the reader: the one in the row, such as 4, or -1 where the header
    // has no such column.
    long long involuntarySwitches;
    // Compared with processorSeconds >= 0, so false expects the negative value that marks an
    // unrecorded time.
    bool processorTimed;
};

class OlderRunsLayout : public ::testing::TestWithParam<OlderRuns> {};

TEST_P(OlderRunsLayout, ReadsWhatItRecordedAndNothingElse) {
    const OlderRuns& c = GetParam();
    ScratchDirectory scratch;
    writeFile(scratch / runsFileFormat.fileName, c.header + "\n" + c.row + "\n");
    const auto recorded = readTimedRuns(scratch.path());
    ASSERT_TRUE(recorded.has_value());
    ASSERT_EQ(recorded->runs.size(), 1u);
    const RecordedRun& run = recorded->runs[0];
    EXPECT_EQ(recorded->namesItsRuns, c.namesItsRuns);
    // The file's flag and the run's own id have to agree: the id is empty exactly when the header
    // lacks runId.
    EXPECT_EQ(run.runId.empty(), !c.namesItsRuns);
    EXPECT_EQ(run.involuntarySwitches, c.involuntarySwitches);
    EXPECT_EQ(run.processorSeconds >= 0, c.processorTimed);
    EXPECT_EQ(run.size, 1000);
    EXPECT_DOUBLE_EQ(run.seconds, 0.0002);
}

// The first argument is only a prefix: a case runs as
// ColumnsByName/OlderRunsLayout.ReadsWhatItRecordedAndNothingElse/WithoutRunId, so a filter on
// ColumnsByName* picks these cases along with the plain tests.
INSTANTIATE_TEST_SUITE_P(
    ColumnsByName, OlderRunsLayout,
    ::testing::Values(
        OlderRuns{"WithoutProcessorTime",
                  "benchmark,size,nbThreads,run,seconds,grantedThreads,runId,involuntarySwitches",
                  "pi,1000,1,1,0.000200000,1,abc,4", true, 4, false},
        OlderRuns{"WithoutSwitches", "benchmark,size,nbThreads,run,seconds,grantedThreads,runId",
                  "pi,1000,1,1,0.000200000,1,abc", true, -1, false},
        OlderRuns{"WithoutRunId", "benchmark,size,nbThreads,run,seconds,grantedThreads",
                  "pi,1000,1,1,0.000200000,1", false, -1, false},
        // Appended columns without the one appended before them: each reads
        // on its own.
        OlderRuns{"ProcessorTimeWithoutSwitches",
                  "benchmark,size,nbThreads,run,seconds,grantedThreads,processorSeconds",
                  "pi,1000,1,1,0.000200000,1,0.000100000", false, -1, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ColumnsByName, ResultRowsInAnotherOrderReadAsWritten) {
    ScratchDirectory scratch;
    // The row ends in a comma, so the unknown column is there but empty, and the row must still be
    // accepted. The figures agree with each other: a speed-up of 1.5 on 2 threads is an efficacity
    // of 0.75.
    writeFile(scratch / piFileFormat.fileName,
              "pi,speedUp,nbPas,executionTime,nbThreads,realEfficacity,efficacity,later\n"
              "3.141593,1.500000,100000,0.000400,2,0.375000,0.750000,\n");
    const BenchmarkResults results = readPiResults(scratch.path());
    ASSERT_EQ(results.measurements.size(), 1u);
    const Measurement& m = results.measurements[0];
    EXPECT_EQ(m.nbThreads, 2);
    EXPECT_EQ(m.size, 100000);
    EXPECT_DOUBLE_EQ(m.executionTime, 0.0004);
    EXPECT_DOUBLE_EQ(m.speedUp, 1.5);
}

// Both rank files lie in one directory and describe the same configuration, 2 ranks of 2 threads:
// a speed-up of 2 over 2 x 2 threads gives the efficacity of 0.5. Each reader must find its own
// file and its own column order.
TEST(ColumnsByName, RankRowsAndRunsInAnotherOrderReadAsWritten) {
    ScratchDirectory scratch;
    writeFile(scratch / mpiVectorFileFormat.fileName,
              "size,efficacity,ranks,speedUp,nbThreads,executionTime\n"
              "1000000,0.500000,2,2.000000,2,0.000300\n");
    writeFile(scratch / mpiRunsFileFormat.fileName,
              "runId,seconds,run,nbThreads,size,ranks,benchmark,grantedThreads\n"
              "abc,0.000300000,1,2,1000000,2,vector,2\n");
    const RankResults results = readMpiVectorResults(scratch.path());
    ASSERT_EQ(results.measurements.size(), 1u);
    EXPECT_EQ(results.measurements[0].nbRanks, 2);
    EXPECT_EQ(results.measurements[0].nbThreads, 2);
    EXPECT_EQ(results.measurements[0].size, 1000000);
    EXPECT_DOUBLE_EQ(results.measurements[0].speedUp, 2.0);
    const auto runs = readRankRuns(scratch.path());
    ASSERT_TRUE(runs.has_value());
    ASSERT_EQ(runs->runs.size(), 1u);
    EXPECT_EQ(runs->runs[0].nbRanks, 2);
    EXPECT_EQ(runs->runs[0].size, 1000000);
    EXPECT_EQ(runs->runs[0].runId, "abc");
    EXPECT_DOUBLE_EQ(runs->runs[0].seconds, 0.0003);
}

TEST(ColumnsByName, LimitsInAnotherOrderReadAsWritten) {
    ScratchDirectory scratch;
    writeFile(scratch / limitsFileFormat.fileName,
              "unit,median,quantity,lowest,highest,size,nbThreads,grantedThreads,later\n"
              "us,2.500,forkJoinLoop,2.000,3.000,0,2,2,1\n"
              "GB/s,12.000,bandwidth,11.000,13.000,4096,1,1,1\n");
    const auto limits = readMeasuredLimits(scratch.path());
    ASSERT_TRUE(limits.has_value());
    // The quantity column decides which table a row goes to. This one is keyed by threads alone,
    // bandwidth by size and then threads. The medians come back in the unit written, 2.5 for
    // "2.500" us, and at() throws if the row was filed under another key.
    EXPECT_DOUBLE_EQ(limits->forkJoinLoop.at(2), 2.5);
    EXPECT_DOUBLE_EQ(limits->bandwidth.at(4096).at(1), 12.0);
}

// A fault in a file of another order is named by the field's place in that
// file, as a user counting the columns finds it.
TEST(ColumnsByName, AFaultNamesTheFieldWhereItStandsInTheFile) {
    ScratchDirectory scratch;
    writeFile(scratch / vectorFileFormat.fileName,
              "size,nbThreads,speedUp,executionTime,efficacity,realEfficacity\n"
              "0,2,1.000000,0.000100,0.500000,0.250000\n");
    try {
        readVectorResults(scratch.path());
        // Reached only if the read returns normally. An exception of another type is not caught
        // here either, and the framework reports it as a failure.
        FAIL() << "a size of 0 was read";
    } catch (const InputError& error) {
        EXPECT_NE(std::string(error.what()).find(":2: field 1 (size): expected a positive size"),
                  std::string::npos)
            << error.what();
    }
}

struct BrokenHeader {
    const char* name;
    // Not owned: it points to a format definition that has to outlive the tests.
    const CsvFileFormat* format;
    std::string header;
    std::string problem;  // after "FILE:1: "
};

class RefusedHeader : public ::testing::TestWithParam<BrokenHeader> {};

TEST_P(RefusedHeader, IsNamedWithItsFile) {
    const BrokenHeader& c = GetParam();
    ScratchDirectory scratch;
    const std::filesystem::path file = scratch / c.format->fileName;
    writeFile(file, c.header + "\n");
    try {
        // The file holds a header and no rows, so the row handler has nothing to do and the
        // refusal can come from the header alone.
        readCsvRows(file, *c.format, [](const CsvRow&) {});
        FAIL() << "the header was taken";
    } catch (const InputError& error) {
        // The whole message is compared, not a part of it, so any change of wording, quoting or
        // column order in it shows up here.
        EXPECT_EQ(error.what(), file.string() + ":1: " + c.problem);
    }
}

// The list of accepted headers as the refusals below quote it, each in quotes and joined by "or".
// It takes exactly four layouts, newest to oldest or otherwise in the order readableHeaders()
// gives them; a further layout has to be added by hand.
const std::string runsHeaders = "\"" + runsFileFormat.readableHeaders()[0] + "\" or \"" +
                                runsFileFormat.readableHeaders()[1] + "\" or \"" +
                                runsFileFormat.readableHeaders()[2] + "\" or \"" +
                                runsFileFormat.readableHeaders()[3] + "\"";

// The first two cases lack required columns and are told which. The other three have every
// required column, so their message quotes the accepted headers and the one found. An empty name
// is refused even in last place, where an unknown name is accepted.
INSTANTIATE_TEST_SUITE_P(
    ColumnsByName, RefusedHeader,
    ::testing::Values(
        BrokenHeader{"MissingRequiredColumn", &runsFileFormat,
                     "benchmark,size,nbThreads,run,grantedThreads,runId",
                     "no column \"seconds\" in the header \"benchmark,size,nbThreads,run,"
                     "grantedThreads,runId\", which every layout of out_runs.csv has"},
        BrokenHeader{"TwoMissingColumns", &vectorFileFormat, "nbThreads,size,executionTime,speedUp",
                     "no column \"efficacity\", \"realEfficacity\" in the header "
                     "\"nbThreads,size,executionTime,speedUp\", which every layout of "
                     "out_vector.csv has"},
        // A newer writer only appends: a name of no layout before one of ours
        // is a misspelling or another program's file.
        BrokenHeader{"UnknownColumnAmongKnownOnes", &runsFileFormat,
                     "benchmark,size,nbThreads,run,secs,seconds,grantedThreads",
                     "expected the header " + runsHeaders +
                         ", found \"benchmark,size,nbThreads,run,secs,seconds,grantedThreads\""},
        BrokenHeader{"ColumnTwice", &runsFileFormat,
                     "benchmark,size,nbThreads,run,seconds,grantedThreads,seconds",
                     "expected the header " + runsHeaders +
                         ", found \"benchmark,size,nbThreads,run,seconds,grantedThreads,seconds\""},
        BrokenHeader{"EmptyColumnName", &runsFileFormat,
                     "benchmark,size,nbThreads,run,seconds,grantedThreads,",
                     "expected the header " + runsHeaders +
                         ", found \"benchmark,size,nbThreads,run,seconds,grantedThreads,\""}),
    [](const auto& info) { return std::string(info.param.name); });

// A column appended to a definition, its earlier layout kept among the older
// ones: files of both layouts read, the new column only where recorded.
TEST(ColumnsByName, AnAppendedColumnIsReadWhereRecordedAndMissedNowhereElse) {
    // A format of the test's own: file name, current columns, then the older layouts. The test
    // thus stays independent of how the real formats grow.
    const CsvFileFormat scratchFormat{
        "out_scratch.csv", {"size", "seconds", "appended"}, {{"size", "seconds"}}};
    ScratchDirectory scratch;
    const std::filesystem::path file = scratch / scratchFormat.fileName;
    for (const bool newer : {true, false}) {
        writeFile(file, newer ? "size,seconds,appended\n10,0.5,7\n" : "size,seconds\n10,0.5\n");
        std::vector<std::string> appended;
        const CsvColumns columns = readCsvRows(file, scratchFormat, [&](const CsvRow& row) {
            EXPECT_EQ(wholeNumberField(file, row, "size"), 10);
            EXPECT_DOUBLE_EQ(finiteNumberField(file, row, "seconds"), 0.5);
            // The handler asks has() before field(), since the older layout's rows carry no such
            // column.
            if (row.has("appended")) appended.push_back(row.field("appended"));
        });
        EXPECT_EQ(columns.has("appended"), newer);
        // For the newer file the single "7" also proves that the handler ran exactly once, without
        // which its expectations would pass unchecked.
        EXPECT_EQ(appended, newer ? std::vector<std::string>{"7"} : std::vector<std::string>{});
    }
}

}  // namespace
