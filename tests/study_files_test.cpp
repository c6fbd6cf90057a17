// What a study finds in place before it writes: the record of another kind
// of study, a line cut short; and the charts that replace earlier ones
// together or not at all. Also the inputs a rank holds of the vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "benchmarks/rank_block.h"
#include "benchmarks/standard_random.h"
#include "benchmarks/vector_inputs.h"
#include "harness/file_set_replacement.h"
#include "harness/output_error.h"
#include "harness/rank_result_files.h"
#include "harness/run_conditions.h"
#include "tests/support/csv_lines.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

// Binary mode stores "\r\n" and a missing last line end as given on every platform. The stream
// closes on return, so the content is on file before the code under test reads it.
void writeFile(const fs::path& file, const std::string& content) {
    std::ofstream out(file, std::ios::binary);
    out << content;
}

// A missing or empty file counts as whole, since nothing in it was cut short. The last case has a
// line end after its header but none after its row, so a line end somewhere in the file is not
// enough.
TEST(StudyFiles, AFileToAddToMustEndWithALineEnd) {
    ScratchDirectory scratch;
    struct Case {
        const char* content;  // nullptr: no file
        bool whole;
    };
    const Case cases[] = {{nullptr, true},
                          {"", true},
                          {"ranks,nbThreads\n", true},
                          {"ranks,nbThreads\n2,1\r\n", true},
                          {"ranks,nbThreads", false},
                          {"ranks,nbThreads\n2,1,1000,0.00", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content == nullptr ? "no file" : c.content);
        const fs::path file = scratch / "file.csv";
        // Each case starts without the file, so the one with no content tests absence whatever ran
        // before it. Removing a file that is not there is no error.
        fs::remove(file);
        if (c.content != nullptr) writeFile(file, c.content);
        EXPECT_EQ(endsWithLineEnd(file.string().c_str()), c.whole);
    }
}

// The two records differ only by the lines about ranks at the end of the rank study's. A refusal
// needs a record with content of the other kind; a missing or an empty one stops neither study.
TEST(StudyFiles, ARunLeavesTheRecordOfTheOtherKindOfStudyAlone) {
    ScratchDirectory scratch;
    const fs::path file = scratch / "out_environment.txt";
    const std::string sweepRecord = "start time: 2026-11-02T14:05:09Z\nprocessors available: 8\n";
    const std::string rankRecord = sweepRecord + "ranks: 2\nrank hosts: a, b\n";
    struct Case {
        const char* description;
        const std::string* content;  // nullptr: no file
        bool rankStudy;
        bool refused;
    };
    // A named string for a case to point at: null means no file, this one a file of zero bytes.
    const std::string empty;
    const Case cases[] = {
        {"no record, sweep", nullptr, false, false},
        {"no record, rank study", nullptr, true, false},
        {"empty record, rank study", &empty, true, false},
        {"a sweep's record, sweep", &sweepRecord, false, false},
        {"a rank study's record, rank study", &rankRecord, true, false},
        {"a sweep's record, rank study", &sweepRecord, true, true},
        {"a rank study's record, sweep", &rankRecord, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        fs::remove(file);
        if (c.content != nullptr) writeFile(file, *c.content);
        bool refused = false;
        try {
            checkConditionsAreOfKind(file.string().c_str(), c.rankStudy);
        } catch (const OutputError& error) {
            refused = true;
            // The words expected describe the record in place, not the study that asks: a rank
            // study stopped by a sweep's record reads "of a single-process study".
            EXPECT_NE(std::string(error.what())
                          .find(c.rankStudy ? "of a single-process study" : "of a rank study"),
                      std::string::npos)
                << error.what();
        }
        EXPECT_EQ(refused, c.refused);
    }
}

// Three earlier charts and the new ones staged beside them.
struct ChartSet {
    // Each content carries its file's name, "old a.svg" in place and "new a.svg" staged, so a
    // chart moved to the wrong destination would show.
    explicit ChartSet(const fs::path& directory) {
        for (const char* name : {"a.svg", "b.svg", "c.svg"}) {
            const fs::path destination = directory / name;
            writeFile(destination, std::string("old ") + name);
            // += appends to the file name without a separator, which gives a.svg.part beside
            // a.svg.
            fs::path staged = destination;
            staged += ".part";
            writeFile(staged, std::string("new ") + name);
            files.push_back({staged, destination});
        }
    }
    // In the order a, b, c, on which a test relies when it takes files[2] for c.svg.
    std::vector<StagedFile> files;
};

// Sorted, because a directory iterator promises no order and the tests compare with a fixed list.
// Directories are listed as well as files.
std::vector<std::string> entriesOf(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ChartReplacement, ReplacesEveryFileWhenAllCan) {
    ScratchDirectory scratch;
    const ChartSet charts(scratch.path());
    // An empty string means success; otherwise the result says what went wrong.
    EXPECT_EQ(replaceFilesTogether(charts.files), "");
    for (const char* name : {"a.svg", "b.svg", "c.svg"})
        EXPECT_EQ(readFile(scratch / name), std::string("new ") + name);
    // Just the three charts: no staged .part file and no copy of an old chart may stay behind.
    EXPECT_EQ(entriesOf(scratch.path()), (std::vector<std::string>{"a.svg", "b.svg", "c.svg"}));
}

// A directory in the place of the last chart: found before the first
// rename, and no chart replaced.
TEST(ChartReplacement, ADirectoryInTheWayReplacesNothing) {
    ScratchDirectory scratch;
    ChartSet charts(scratch.path());
    // The staged c.svg.part stays in place, so the obstacle is the destination alone.
    fs::remove(scratch / "c.svg");
    fs::create_directory(scratch / "c.svg");
    const std::string problem = replaceFilesTogether(charts.files);
    EXPECT_NE(problem.find("cannot write " + (scratch / "c.svg").string() + ": "),
              std::string::npos)
        << problem;
    EXPECT_EQ(readFile(scratch / "a.svg"), "old a.svg");
    EXPECT_EQ(readFile(scratch / "b.svg"), "old b.svg");
    EXPECT_TRUE(fs::is_directory(scratch / "c.svg"));
    // The .part files are gone although no chart was replaced: a refused replacement also clears
    // away what was staged.
    EXPECT_EQ(entriesOf(scratch.path()), (std::vector<std::string>{"a.svg", "b.svg", "c.svg"}));
}

// The last rename fails (its staged file is gone): those before it are put
// back, a chart that was not there before is taken away again.
TEST(ChartReplacement, ARenameThatFailsPutsBackThoseBeforeIt) {
    ScratchDirectory scratch;
    ChartSet charts(scratch.path());
    fs::remove(scratch / "b.svg");
    fs::remove(charts.files[2].staged);
    const std::string problem = replaceFilesTogether(charts.files);
    // rfind from position 0 can match only at the start, so the message must begin with these
    // words; the reason after the colon is not compared.
    EXPECT_EQ(problem.rfind("cannot write " + (scratch / "c.svg").string() + ": ", 0), 0u)
        << problem;
    EXPECT_EQ(readFile(scratch / "a.svg"), "old a.svg");
    EXPECT_EQ(readFile(scratch / "c.svg"), "old c.svg");
    // b.svg is absent because it had no earlier version to put back, and the .part files of a and
    // b are gone as well.
    EXPECT_EQ(entriesOf(scratch.path()), (std::vector<std::string>{"a.svg", "c.svg"}));
}

// Each rank's block of the vectors holds what one process filling the whole
// vectors puts there.
TEST(VectorInputs, ARanksBlockHoldsWhatTheWholeVectorsHoldThere) {
#if !defined(__GLIBC__)
    GTEST_SKIP() << "rand() is one sequence per process here, which no rank's block can start "
                    "anew; the rank study runs where glibc gives each sequence its own state";
#endif
    // 1001 does not divide by 3, so the three ranks cannot all have blocks of the same length.
    const int size = 1001;
    std::vector<float> wholeA(size);
    std::vector<float> wholeB(size);
    StandardSequence sequence;
    // The vectors take turns on one sequence: counted from 0, a[i] is draw 2i and b[i] draw 2i +
    // 1. A block that begins at element 300 therefore starts 600 draws in, and filling one vector
    // after the other would give different values.
    for (int i = 0; i < size; ++i) {
        wholeA[i] = static_cast<float>(sequence.next15()) / 32767.0f;
        wholeB[i] = static_cast<float>(sequence.next15()) / 32767.0f;
    }
    for (const int nbRanks : {1, 3}) {
        for (int rank = 0; rank < nbRanks; ++rank) {
            SCOPED_TRACE("rank " + std::to_string(rank) + " of " + std::to_string(nbRanks));
            const RankBlock block = rankBlock(size, rank, nbRanks);
            std::vector<float> a(block.length());
            std::vector<float> b(block.length());
            fillVectorInputs(a.data(), b.data(), block.begin, block.length());
            // The floats are compared exactly, so a block needs the same draws and the same
            // arithmetic as the whole vectors.
            EXPECT_EQ(a,
                      std::vector<float>(wholeA.begin() + block.begin, wholeA.begin() + block.end));
            EXPECT_EQ(b,
                      std::vector<float>(wholeB.begin() + block.begin, wholeB.begin() + block.end));
        }
    }
}

}  // namespace
