// The readers of a study of settings: its index, and each setting's record of
// where its threads ran and how its teams waited, read back as the harness
// writes them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness/placement_files.h"
#include "harness/result_files.h"
#include "harness/result_formats.h"
#include "harness/settings_index.h"
#include "report/input/input_error.h"
#include "report/input/settings_study.h"
#include "tests/support/scratch_directory.h"

namespace {

// Puts small files into a scratch directory and checks what the readers make of them. Some files
// come from the harness's own writers, so that writer and reader are held to one format; others
// are spelled out by hand to hold a single wrong row. Good input must come back equal to what was
// written, and absent files must give empty results. Bad input must throw an InputError that names
// the file and line.
void writeText(const std::filesystem::path& file, const std::string& text) {
    // Binary mode keeps each newline a single byte on every platform, and truncation lets a second
    // call replace the file's earlier text.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

TEST(SettingsStudyInput, ReadsBackWhatTheHarnessWrites) {
    ScratchDirectory scratch;
    const std::string placement = (scratch / placementFileFormat.fileName).string();
    const std::string waits = (scratch / waitsFileFormat.fileName).string();
    // The headers go in first, since the rows below are appended after them.
    writeHeaderLine(placement.c_str(), placementFileFormat);
    writeHeaderLine(waits.c_str(), waitsFileFormat);
    // The two shares add up to one loop: 496 + 504 = 1000 iterations, in 31 + 32 = 63 ranges. That
    // is what 1000 iterations in chunks of 16 come to, the last chunk holding 8.
    const PlacementRecord bound{2, {{0, 496, 31, 0, 0, {0}, {0}}, {1, 504, 32, 16, 1, {1}, {1}}}};
    // Thread 1 got no work: no iterations, no ranges, -1 for its first iteration and empty
    // processor lists. The reader has to take such a row as valid.
    const PlacementRecord idle{2, {{0, 10, 1, 0, -1, {0, 1}, {0, 1}}, {1, 0, 0, -1, -1, {}, {}}}};
    appendPlacementRows(placement.c_str(), "pi", 1000000, 2, bound);
    appendPlacementRows(placement.c_str(), "vector", 10, 2, idle);
    // The team of 2 is written before the team of 1; the checks below look records up by team
    // size, so the order of rows does not matter.
    appendWaitRow(waits.c_str(), 2, WaitRecord{2, 0.05, 0.049});
    appendWaitRow(waits.c_str(), 1, WaitRecord{1, 0.05, -1});

    const SettingRecords records = readSettingRecords(scratch.path());
    ASSERT_EQ(records.placements.size(), 2u);
    // The key is benchmark, size and team size. A missing key makes at() throw, which fails the
    // test.
    const PlacementRecord& pi = records.placements.at({"pi", 1000000, 2});
    EXPECT_FALSE(sharesDiffer(pi, bound));
    EXPECT_FALSE(placesDiffer(pi, bound));
    EXPECT_EQ(pi.threads[1].processors, std::vector<int>{1});
    const PlacementRecord& vector = records.placements.at({"vector", 10, 2});
    EXPECT_FALSE(sharesDiffer(vector, idle));
    EXPECT_EQ(vector.threads[0].allowedProcessors, (std::vector<int>{0, 1}));
    // An empty list must come back empty, not as processor 0.
    EXPECT_TRUE(vector.threads[1].processors.empty());
    ASSERT_EQ(records.waits.size(), 2u);
    // 0.049 processor seconds over 0.05 idle seconds is 0.98 of a thread kept busy. The -1 in the
    // other record must stay negative, so that it cannot pass for a thread that slept.
    EXPECT_NEAR(busyWaitingThreads(records.waits.at(2)), 0.98, 1e-9);
    EXPECT_LT(busyWaitingThreads(records.waits.at(1)), 0);
}

TEST(SettingsStudyInput, WithoutTheRecordsThereIsNothingToCompareAndNoError) {
    ScratchDirectory scratch;
    const SettingRecords records = readSettingRecords(scratch.path());
    EXPECT_TRUE(records.placements.empty());
    EXPECT_TRUE(records.waits.empty());
    EXPECT_FALSE(readSettingsIndexIfAny(scratch.path()).has_value());
}

TEST(SettingsStudyInput, RefusesARecordNoRunWritesNamingItsLine) {
    const std::string header = placementFileFormat.header() + "\n";
    const std::string good = "pi,1000,2,2,0,500,1,0,0,0,0\n";
    struct Case {
        const char* what;
        std::string rows;
        const char* expected;
    };
    // Each case breaks one rule: threads of a team of 2 are numbered 0 and 1, each thread has one
    // row, 5 iterations cannot make 6 ranges, a thread with iterations has a first one, and
    // processor lists hold numbers in rising order, so "1 0" is refused.
    const std::vector<Case> cases{
        {"a thread outside its team", good + "pi,1000,2,2,2,500,1,500,1,1,1\n",
         ":3: field 5 (thread): thread 2 of a team of 2"},
        {"a thread twice", good + good, ":3: field 5 (thread): thread 0 a second time"},
        {"more ranges than iterations", "pi,1000,2,2,0,5,6,0,0,0,0\n",
         ":2: iterations, ranges and firstIteration do not fit together"},
        {"iterations without a first", "pi,1000,2,2,0,5,1,-1,0,0,0\n",
         ":2: iterations, ranges and firstIteration do not fit together"},
        {"processors out of order", "pi,1000,2,2,0,500,1,0,0,1 0,0\n",
         ":2: field 10 (processors): expected processor numbers"},
        {"a word for a processor", "pi,1000,2,2,0,500,1,0,0,0,zero\n",
         ":2: field 11 (allowedProcessors): expected processor numbers"},
    };
    for (const Case& c : cases) {
        ScratchDirectory scratch;
        writeText(scratch / placementFileFormat.fileName, header + c.rows);
        try {
            readSettingRecords(scratch.path());
            // Reached only if the reader did not throw. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << c.what << ": read";
        } catch (const InputError& error) {
            EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos)
                << c.what << ": " << error.what();
            EXPECT_NE(std::string(error.what()).find("out_placement.csv"), std::string::npos);
        }
    }
}

TEST(SettingsStudyInput, AnIndexThatIsNotOneIsRefusedNamingTheFileAndLine) {
    ScratchDirectory scratch;
    writeText(scratch / settingsIndexFileName,
              "axis\tOMP_PROC_BIND\ttrue\tfalse\nsetting\tsetting-1\tOMP_SCHEDULE=static\n");
    try {
        readSettingsIndexIfAny(scratch.path());
        ADD_FAILURE() << "read";
    } catch (const InputError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("out_settings.tsv: line 2"), std::string::npos) << message;
    }
    // The index the harness writes reads back whole.
    const SettingsIndex written =
        settingsIndexOf({StudyAxis{"OMP_SCHEDULE", "schedule", {"static", "dynamic,4"}}});
    writeText(scratch / settingsIndexFileName, settingsIndexText(written));
    const auto read = readSettingsIndexIfAny(scratch.path());
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->settings.size(), 2u);
    // One axis of two values makes two settings. Directories count from 1, so the setting at index
    // 1 is in setting-2.
    EXPECT_EQ(read->settings[1].directory, "setting-2");
    // The comma in the value survives because the index separates its fields with tabs.
    EXPECT_EQ(read->settings[1].setting.variables[0].second, "dynamic,4");
}

}  // namespace
