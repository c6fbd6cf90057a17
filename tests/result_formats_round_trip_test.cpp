// Every result file written by the programs' own writers and read back by the
// report's own reader: a column added, dropped or moved on one side only, or a
// serial run filed under another marker, comes back wrong here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "benchmarks/run_recorder.h"
#include "harness/rank_result_files.h"
#include "harness/result_files.h"
#include "harness/result_formats.h"
#include "harness/run_conditions.h"
#include "harness/run_identity.h"
#include "report/input/measured_limits.h"
#include "report/input/rank_runs.h"
#include "report/input/rank_tables.h"
#include "report/input/recorded_conditions.h"
#include "report/input/result_tables.h"
#include "report/input/timed_runs.h"
#include "tests/support/csv_lines.h"
#include "tests/support/sample_conditions.h"
#include "tests/support/scratch_directory.h"

namespace {

// Six decimals of a single-precision figure.
constexpr double printedFloat = 1e-6;

// One result file as a test parameter, filled by position in roundTrips. write takes no path, so
// the caller must already stand in the directory it should fill; readBack is handed the directory
// and may run from anywhere.
struct RoundTrip {
    const char* fileName;
    // Both the expected header and the name used to reopen the file come from here. The case that
    // holds nullptr also leaves firstRow empty, as it has no columns to name.
    const CsvFileFormat* format;  // nullptr for a file that is not comma-separated
    // Writes the file into the working directory, as the program does.
    std::function<void()> write;
    // Reads the directory with the report's reader and checks what it wrote.
    std::function<void(const std::filesystem::path& directory)> readBack;
    // Every field of the first row, by the name the header gives its column.
    std::map<std::string, std::string> firstRow;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RoundTrip. Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const RoundTrip& trip, std::ostream* out) { *out << trip.fileName; }

// Shared by the vector case and the runs case, whose timed runs need these two cells to attach to.
// The figures agree with each other: the efficacity is the speed-up over the threads, 1.8 / 2 =
// 0.9 and 3.5 / 4 = 0.875.
void writeVectorRows() {
    writeHeaderLine(vectorFileFormat.fileName, vectorFileFormat);
    appendVectorRow(vectorFileFormat.fileName, 2, 1000, 0.0011f, 1.8f, 0.9f, 0.45f);
    appendVectorRow(vectorFileFormat.fileName, 4, 1000, 0.0006f, 3.5f, 0.875f, 0.875f);
}

// A failed ASSERT here returns from this function alone, which is enough to keep the indexing
// below within bounds. Rows are expected in the order they were written, by threads.
void checkVectorRows(const BenchmarkResults& results) {
    ASSERT_EQ(results.measurements.size(), 2u);
    const Measurement& pair = results.measurements[0];
    EXPECT_EQ(pair.nbThreads, 2);
    EXPECT_EQ(pair.size, 1000);
    // The writer takes a float and prints six decimals, so the value can be off by half of the
    // last decimal, 0.0000005, besides the float's own rounding. An exact comparison with the
    // double literal would ask for more than the file holds.
    EXPECT_NEAR(pair.executionTime, 0.0011, printedFloat);
    EXPECT_NEAR(pair.speedUp, 1.8, printedFloat);
    EXPECT_EQ(pair.line, 2);
    EXPECT_EQ(results.measurements[1].nbThreads, 4);
    EXPECT_NEAR(results.measurements[1].speedUp, 3.5, printedFloat);
}

// Builds the runs of one cell from their times alone. The processor time is the elapsed time
// multiplied by the threads, so 0.0011 s on 2 threads gives 0.0022 s. The switches count up from
// 0, which gives each run of a cell its own value: the third one is recognised by its 2.
CellRuns runsOf(const std::vector<double>& seconds, int grantedThreads) {
    CellRuns runs;
    long long switches = 0;
    // Every thread of the team busy throughout.
    for (const double s : seconds)
        runs.push_back(TimedRun{s, grantedThreads, s * grantedThreads, switches++});
    return runs;
}

// The table both parameterised tests run over. Each entry's firstRow must describe the first row
// its write function appends, so changing or reordering those calls means changing the map as
// well.
const std::vector<RoundTrip> roundTrips{
    {vectorFileFormat.fileName,
     &vectorFileFormat,
     writeVectorRows,
     [](const std::filesystem::path& directory) {
         const BenchmarkResults results = readVectorResults(directory);
         EXPECT_EQ(results.file, directory / vectorFileFormat.fileName);
         checkVectorRows(results);
     },
     {{"nbThreads", "2"},
      {"size", "1000"},
      {"executionTime", "0.001100"},
      {"speedUp", "1.800000"},
      {"efficacity", "0.900000"},
      {"realEfficacity", "0.450000"}}},
    {piFileFormat.fileName,
     &piFileFormat,
     [] {
         writeHeaderLine(piFileFormat.fileName, piFileFormat);
         // readBack has no check on pi; the expected field "3.141593" in firstRow is what covers
         // that column. The speed-up over the threads gives the efficacity here too: 2.75 / 3 =
         // 0.916667.
         appendPiRow(piFileFormat.fileName, 3, 500000, 0.25f, 2.75f, 0.916667f, 0.6875f,
                     3.14159265358979);
     },
     [](const std::filesystem::path& directory) {
         const BenchmarkResults results = readPiResults(directory);
         EXPECT_EQ(results.file, directory / piFileFormat.fileName);
         ASSERT_EQ(results.measurements.size(), 1u);
         EXPECT_EQ(results.measurements[0].nbThreads, 3);
         EXPECT_EQ(results.measurements[0].size, 500000);
         EXPECT_NEAR(results.measurements[0].executionTime, 0.25, printedFloat);
         EXPECT_NEAR(results.measurements[0].speedUp, 2.75, printedFloat);
     },
     {{"nbThreads", "3"},
      {"nbPas", "500000"},
      {"executionTime", "0.250000"},
      {"speedUp", "2.750000"},
      {"efficacity", "0.916667"},
      {"realEfficacity", "0.687500"},
      {"pi", "3.141593"}}},
    // The runs go through the sweep's recorder, which files the serial runs:
    // the report must find them as the serial runs of the vector file's size.
    {runsFileFormat.fileName,
     &runsFileFormat,
     [] {
         // The vector file is needed as well, because readBack reads it and attaches the runs to
         // its cells of size 1000 with 2 and 4 threads.
         writeVectorRows();
         writeHeaderLine(runsFileFormat.fileName, runsFileFormat);
         // The recorder is told the benchmark but no file. Its rows land under the header just
         // written, in the runs file of the working directory.
         RunRecorder recorder("vector");
         recorder.serialRuns(1000, runsOf({0.0019, 0.002, 0.0021}, 1));
         recorder.parallelRuns(1000, 2, runsOf({0.0011, 0.0012, 0.00105}, 2));
         recorder.parallelRuns(1000, 4, runsOf({0.0006, 0.0006, 0.0007}, 4));
     },
     [](const std::filesystem::path& directory) {
         const std::optional<RecordedRuns> recorded = readTimedRuns(directory);
         ASSERT_TRUE(recorded.has_value());
         EXPECT_TRUE(recorded->namesItsRuns);
         ASSERT_EQ(recorded->runs.size(), 9u);
         // Three cells of three runs make nine rows in the order recorded: 0 to 2 are the serial
         // runs, 3 to 5 the team of two, 6 to 8 the team of four. Index 2 is therefore the third
         // serial run, with the 2 switches runsOf gave it.
         const RecordedRun& serial = recorded->runs[2];
         EXPECT_EQ(serial.benchmark, "vector");
         EXPECT_EQ(serial.size, 1000);
         EXPECT_EQ(serial.nbThreads, runsFileSerialThreads);
         EXPECT_EQ(serial.run, 3);
         // Seconds are printed with nine decimals, as "0.001900000" in firstRow shows. These short
         // times lose no digit that way, so they can be compared as doubles rather than within
         // printedFloat.
         EXPECT_DOUBLE_EQ(serial.seconds, 0.0021);
         EXPECT_EQ(serial.grantedThreads, 1);
         // No identifier was passed to the recorder, which stamps its rows itself. The check holds
         // because runIdentifier() gives the same text throughout the process: the table's
         // firstRow called it before any row was written.
         EXPECT_EQ(serial.runId, runIdentifier());
         EXPECT_EQ(serial.involuntarySwitches, 2);
         EXPECT_DOUBLE_EQ(serial.processorSeconds, 0.0021);
         // The second run of the team of two: run numbers start again at 1 in each cell.
         const RecordedRun& team = recorded->runs[4];
         EXPECT_EQ(team.nbThreads, 2);
         EXPECT_EQ(team.run, 2);
         EXPECT_DOUBLE_EQ(team.seconds, 0.0012);
         EXPECT_EQ(team.grantedThreads, 2);

         BenchmarkResults results = readVectorResults(directory);
         // Joins the runs to the measurements in place: the serial ones are filed by size, the
         // others by size and threads. The counts are asserted before at() is used, so a cell that
         // was not attached fails the test instead of throwing.
         attachRuns(results, recorded->runs, recorded->file);
         ASSERT_EQ(results.serialRuns.count(1000), 1u);
         EXPECT_EQ(results.serialRuns.at(1000).nbRuns, 3);
         // The middle one of 0.0019, 0.002 and 0.0021.
         EXPECT_DOUBLE_EQ(results.serialRuns.at(1000).centralTime, 0.002);
         ASSERT_EQ(results.runs.count({1000, 2}), 1u);
         // The smallest time is the third of its cell, after 0.0011 and 0.0012, so taking the
         // first or the last-but-one run would show.
         EXPECT_DOUBLE_EQ(results.runs.at({1000, 2}).fastest, 0.00105);
         // These counts come from the processor times. Since runsOf charges each thread for the
         // whole run, all three serial runs count as busy, and no run of the pair is counted as
         // one that had a single processor.
         EXPECT_EQ(results.serialRuns.at(1000).nbBusy, 3);
         EXPECT_EQ(results.runs.at({1000, 2}).nbOneProcessor, 0);
     },
     {{"benchmark", "vector"},
      {"size", "1000"},
      {"nbThreads", "1"},
      {"run", "1"},
      {"seconds", "0.001900000"},
      {"grantedThreads", "1"},
      {"runId", runIdentifier()},
      {"involuntarySwitches", "0"},
      {"processorSeconds", "0.001900000"}}},
    {limitsFileFormat.fileName,
     &limitsFileFormat,
     [] {
         writeHeaderLine(limitsFileFormat.fileName, limitsFileFormat);
         // The three figures are the median, the lowest and the highest, in that order. The
         // fork-join rows carry size 0; the bandwidth row below has a real size, and its figures
         // are filed under it.
         appendLimitsRow(limitsFileFormat.fileName, "forkJoinLoop", 2, 0, 1.25, 1.0, 2.5, "us", 2);
         appendLimitsRow(limitsFileFormat.fileName, "forkJoinReduction", 2, 0, 1.75, 1.5, 3.0, "us",
                         2);
         appendLimitsRow(limitsFileFormat.fileName, "bandwidth", 4, 4000000, 12.345, 11.0, 13.5,
                         "GB/s", 4);
     },
     [](const std::filesystem::path& directory) {
         const std::optional<MeasuredLimits> limits = readMeasuredLimits(directory);
         ASSERT_TRUE(limits.has_value());
         EXPECT_EQ(limits->file, directory / limitsFileFormat.fileName);
         // The maps go from threads to the median and are compared exactly. That works because the
         // file prints three decimals and 1.25, 1.75 and 12.345 need no more; a figure with a
         // fourth decimal would not come back equal.
         EXPECT_EQ(limits->forkJoinLoop, (std::map<int, double>{{2, 1.25}}));
         EXPECT_EQ(limits->forkJoinReduction, (std::map<int, double>{{2, 1.75}}));
         ASSERT_EQ(limits->bandwidth.count(4000000), 1u);
         EXPECT_EQ(limits->bandwidth.at(4000000), (std::map<int, double>{{4, 12.345}}));
     },
     {{"quantity", "forkJoinLoop"},
      {"nbThreads", "2"},
      {"size", "0"},
      {"median", "1.250"},
      {"lowest", "1.000"},
      {"highest", "2.500"},
      {"unit", "us"},
      {"grantedThreads", "2"}}},
    {mpiVectorFileFormat.fileName,
     &mpiVectorFileFormat,
     [] {
         writeHeaderLine(mpiVectorFileFormat.fileName, mpiVectorFileFormat);
         // Two ranks are written before one, the reverse of the order the reader returns. This row
         // therefore comes back second while its line number stays 2. Its efficacity divides by
         // ranks times threads: 3.6 / (2 * 2) = 0.9.
         appendMpiVectorRow(mpiVectorFileFormat.fileName, 2, 2, 1000000, 0.0005f, 3.6f, 0.9f);
         appendMpiVectorRow(mpiVectorFileFormat.fileName, 1, 2, 1000000, 0.001f, 1.8f, 0.9f);
     },
     [](const std::filesystem::path& directory) {
         const RankResults results = readMpiVectorResults(directory);
         EXPECT_EQ(results.file, directory / mpiVectorFileFormat.fileName);
         ASSERT_EQ(results.measurements.size(), 2u);
         // By size, then ranks.
         const RankMeasurement& twoRanks = results.measurements[1];
         EXPECT_EQ(twoRanks.nbRanks, 2);
         EXPECT_EQ(twoRanks.nbThreads, 2);
         EXPECT_EQ(twoRanks.size, 1000000);
         EXPECT_NEAR(twoRanks.executionTime, 0.0005, printedFloat);
         EXPECT_NEAR(twoRanks.speedUp, 3.6, printedFloat);
         EXPECT_EQ(twoRanks.line, 2);
         EXPECT_EQ(results.measurements[0].nbRanks, 1);
     },
     {{"ranks", "2"},
      {"nbThreads", "2"},
      {"size", "1000000"},
      {"executionTime", "0.000500"},
      {"speedUp", "3.600000"},
      {"efficacity", "0.900000"}}},
    {mpiPiFileFormat.fileName,
     &mpiPiFileFormat,
     [] {
         writeHeaderLine(mpiPiFileFormat.fileName, mpiPiFileFormat);
         appendMpiPiRow(mpiPiFileFormat.fileName, 3, 1, 999, 0.5f, 2.25f, 0.75f, 3.14159265358979);
     },
     [](const std::filesystem::path& directory) {
         const RankResults results = readMpiPiResults(directory);
         ASSERT_EQ(results.measurements.size(), 1u);
         EXPECT_EQ(results.measurements[0].nbRanks, 3);
         EXPECT_EQ(results.measurements[0].nbThreads, 1);
         EXPECT_EQ(results.measurements[0].size, 999);
         EXPECT_NEAR(results.measurements[0].executionTime, 0.5, printedFloat);
         EXPECT_NEAR(results.measurements[0].speedUp, 2.25, printedFloat);
     },
     {{"ranks", "3"},
      {"nbThreads", "1"},
      {"nbPas", "999"},
      {"executionTime", "0.500000"},
      {"speedUp", "2.250000"},
      {"efficacity", "0.750000"},
      {"pi", "3.141593"}}},
    {mpiRunsFileFormat.fileName,
     &mpiRunsFileFormat,
     [] {
         writeHeaderLine(mpiRunsFileFormat.fileName, mpiRunsFileFormat);
         const CellRuns serial = runsOf({0.004, 0.0041}, 1);
         // Serial runs are marked with 0 threads in this file, against 1 in the runs file. A rank
         // may really run a team of one thread, as the row of the previous case does, so 1 would
         // be ambiguous here.
         appendMpiRunRows(mpiRunsFileFormat.fileName, "pi", 1, 5000, mpiRunsFileSerialThreads,
                          serial.data(), serial.size());
         const CellRuns team = runsOf({0.0011, 0.00125}, 3);
         // Four threads are asked for while the runs say three were granted. With two different
         // numbers, a reader that mixed up the two columns would be caught.
         appendMpiRunRows(mpiRunsFileFormat.fileName, "pi", 2, 5000, 4, team.data(), team.size());
     },
     [](const std::filesystem::path& directory) {
         const std::optional<RecordedRankRuns> recorded = readRankRuns(directory);
         ASSERT_TRUE(recorded.has_value());
         EXPECT_EQ(recorded->file, directory / mpiRunsFileFormat.fileName);
         ASSERT_EQ(recorded->runs.size(), 4u);
         const RecordedRankRun& serial = recorded->runs[1];
         EXPECT_TRUE(serial.serial());
         EXPECT_EQ(serial.benchmark, "pi");
         EXPECT_EQ(serial.nbRanks, 1);
         EXPECT_EQ(serial.size, 5000);
         EXPECT_EQ(serial.run, 2);
         EXPECT_DOUBLE_EQ(serial.seconds, 0.0041);
         EXPECT_EQ(serial.runId, runIdentifier());
         const RecordedRankRun& team = recorded->runs[3];
         EXPECT_FALSE(team.serial());
         EXPECT_EQ(team.nbRanks, 2);
         EXPECT_EQ(team.nbThreads, 4);
         EXPECT_EQ(team.run, 2);
         EXPECT_DOUBLE_EQ(team.seconds, 0.00125);
         EXPECT_EQ(team.grantedThreads, 3);
         EXPECT_EQ(team.line, 5);
     },
     {{"benchmark", "pi"},
      {"ranks", "1"},
      {"size", "5000"},
      {"nbThreads", "0"},
      {"run", "1"},
      {"seconds", "0.004000000"},
      {"grantedThreads", "1"},
      {"runId", runIdentifier()}}},
    // Every fact of the conditions comes back as it went; tests/run_conditions_test.cpp
    // takes the file through its variants.
    {environmentFileName,
     nullptr,
     [] { writeRunConditionsFile(environmentFileName, sampleSweepConditions()); },
     [](const std::filesystem::path& directory) {
         const std::optional<Machine> machine = readRecordedMachine(directory);
         ASSERT_TRUE(machine.has_value());
         ASSERT_TRUE(machine->conditions.has_value());
         EXPECT_TRUE(*machine->conditions == sampleSweepConditions());
         EXPECT_EQ(machine->nbProcessors, 8);
         EXPECT_EQ(machine->runId, std::optional<std::string>("5f3c9a1e7b2d4c80"));
         EXPECT_EQ(machine->binding, std::optional<std::string>("true"));
         EXPECT_EQ(machine->sizedCaches().size(), 3u);
     },
     {}},
};

// Holds no state: each test makes its own scratch directory, so the cases can run in any order or
// alone.
class ResultFormatRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(ResultFormatRoundTrip, WhatTheWriterPrintsTheReaderGetsBack) {
    ScratchDirectory scratch;
    {
        // The inner block ends the stay in the scratch directory before readBack runs. The reader
        // then has to use the path it is given, and would find nothing if it looked in the working
        // directory.
        WorkingDirectory inScratch(scratch.path());
        GetParam().write();
    }
    GetParam().readBack(scratch.path());
}

// The current header, not an older one that the reader would also take, and
// each field of a row under its own name: the readers take fields by position,
// so columns swapped in the definition alone would still read back.
TEST_P(ResultFormatRoundTrip, EveryFieldStandsUnderItsName) {
    const CsvFileFormat* format = GetParam().format;
    // The skip returns from the test, so format is not null from here on.
    if (format == nullptr) GTEST_SKIP() << GetParam().fileName << " has no header";
    ScratchDirectory scratch;
    // Declared after the scratch directory and so destroyed before it: the process leaves the
    // directory before it is removed, which Windows would otherwise refuse.
    WorkingDirectory inScratch(scratch.path());
    GetParam().write();
    // The std::string makes this compare the text; two char pointers would be compared by address.
    EXPECT_EQ(format->fileName, std::string(GetParam().fileName));
    const std::vector<std::string> lines = readLines(format->fileName);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], format->header());
    const std::vector<std::string> names = splitFields(lines[0]);
    const std::vector<std::string> fields = splitFields(lines[1]);
    // Equal counts make an index found among the names valid for the fields too.
    ASSERT_EQ(fields.size(), names.size()) << lines[1];
    // A map holds each name once, and the loop below requires each of them in the header. With the
    // counts equal as well, a column newly added to the format fails here until firstRow gains it.
    EXPECT_EQ(GetParam().firstRow.size(), names.size()) << "a column without its expected field";
    for (const auto& [name, expected] : GetParam().firstRow) {
        const auto column = std::find(names.begin(), names.end(), name);
        ASSERT_NE(column, names.end()) << name;
        EXPECT_EQ(fields[static_cast<std::size_t>(column - names.begin())], expected) << name;
    }
}

// GoogleTest accepts only letters, digits and underscores in these names, so "out_vector.csv"
// becomes "out_vector_csv". The names must also differ, so the table can hold one entry per file
// name.
std::string testName(const ::testing::TestParamInfo<RoundTrip>& info) {
    std::string name = info.param.fileName;
    for (char& c : name)
        if (c == '.') c = '_';
    return name;
}

// Eight entries under two tests give sixteen, of which one, the header test of the conditions
// file, is skipped.
INSTANTIATE_TEST_SUITE_P(EveryResultFile, ResultFormatRoundTrip, ::testing::ValuesIn(roundTrips),
                         testName);

// The older layouts a reader still takes stay apart from the current one.
TEST(ResultFormats, OlderRunsFilesLackTheProcessorTimeThenTheSwitchesThenTheRunId) {
    // Newest first, with nine, eight, seven and six columns. Each older header is the start of the
    // one before it, so a field taken by position keeps its place in all four; a new column has to
    // go at the end for that to stay true.
    const std::vector<std::string> headers = runsFileFormat.readableHeaders();
    ASSERT_EQ(headers.size(), 4u);
    EXPECT_EQ(headers[0],
              "benchmark,size,nbThreads,run,seconds,grantedThreads,runId,involuntarySwitches,"
              "processorSeconds");
    EXPECT_EQ(headers[1],
              "benchmark,size,nbThreads,run,seconds,grantedThreads,runId,involuntarySwitches");
    EXPECT_EQ(headers[2], "benchmark,size,nbThreads,run,seconds,grantedThreads,runId");
    EXPECT_EQ(headers[3], "benchmark,size,nbThreads,run,seconds,grantedThreads");
}

}  // namespace
