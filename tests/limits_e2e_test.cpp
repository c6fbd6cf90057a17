// The real omp-speedup-limits: the file it writes, and the ways it refuses.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "harness/platform_info.h"
#include "tests/support/csv_lines.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/subprocess.h"

namespace {

// The program writes out_limits.csv into its working directory, so callers pass a scratch
// directory of their own to keep runs apart.
ProcessOutcome runLimitsIn(const std::filesystem::path& directory,
                           std::vector<std::string> arguments) {
    return runProcess(ProcessSpec{OMP_SPEEDUP_LIMITS_EXE, std::move(arguments), directory, {}, {}},
                      std::chrono::minutes(3));
}

// One data row, with the fields in the order of the CSV header; limitsRows fills it by position,
// so a change of column order has to be made in both.
struct LimitsRow {
    std::string quantity;
    int nbThreads;
    int size;
    double median;
    double lowest;
    double highest;
    std::string unit;
    int grantedThreads;
};

// Checks the text of the fields before converting them, because atoi and atof would quietly turn
// malformed text into a number. The failures are EXPECTs, so the remaining rows are still
// examined.
std::vector<LimitsRow> limitsRows(const std::vector<std::string>& lines) {
    // Exactly three decimals are required. The optional minus lets a figure be negative; only the
    // bandwidth rows are later required to lie above zero.
    const std::regex figure("-?[0-9]+\\.[0-9]{3}");
    const std::regex whole("[0-9]+");
    std::vector<LimitsRow> rows;
    // Starts at 1 to skip the header, so rows[i] comes from lines[i + 1] as long as no row was
    // dropped.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto fields = splitFields(lines[i]);
        EXPECT_EQ(fields.size(), 8u) << lines[i];
        // A row of another length is dropped after its failure is recorded, since the indexing
        // below reaches field 7.
        if (fields.size() != 8) continue;
        for (const int at : {1, 2, 7}) EXPECT_TRUE(std::regex_match(fields[at], whole)) << lines[i];
        for (const int at : {3, 4, 5})
            EXPECT_TRUE(std::regex_match(fields[at], figure)) << lines[i];
        rows.push_back(LimitsRow{fields[0], std::atoi(fields[1].c_str()),
                                 std::atoi(fields[2].c_str()), std::atof(fields[3].c_str()),
                                 std::atof(fields[4].c_str()), std::atof(fields[5].c_str()),
                                 fields[6], std::atoi(fields[7].c_str())});
    }
    return rows;
}

TEST(OmpSpeedupLimits, WritesTheCachesForkJoinCostsAndBandwidthsPerTeam) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome = runLimitsIn(scratch.path(), {"--threads", "2:3"});
    ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out, "");
    const auto lines = readLines(scratch / "out_limits.csv");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "quantity,nbThreads,size,median,lowest,highest,unit,grantedThreads");
    const std::vector<LimitsRow> rows = limitsRows(lines);

    // The caches first, as the system describes them to the test too.
    const std::vector<CacheLevel> caches = processorCaches();
    // Fatal, because the loops below index rows without further checks. The 12 is four measurement
    // blocks of three teams.
    ASSERT_GE(rows.size(), caches.size() + 12);
    for (std::size_t i = 0; i < caches.size(); ++i) {
        const LimitsRow& row = rows[i];
        SCOPED_TRACE(lines[i + 1]);
        // A unified cache carries no suffix: level 3 of kind 'u' is cacheL3, while level 1 of kind
        // 'd' is cacheL1d.
        EXPECT_EQ(row.quantity, "cacheL" + std::to_string(caches[i].level) +
                                    (caches[i].kind == 'u' ? "" : std::string(1, caches[i].kind)));
        // In a cache row the nbThreads column holds how many share the cache, not the size of a
        // team.
        EXPECT_EQ(row.nbThreads, caches[i].nbSharing);
        EXPECT_EQ(row.size, 0);
        // A whole number of KiB survives being printed with three decimals, so exact equality is
        // fair here.
        EXPECT_EQ(row.median, static_cast<double>(caches[i].sizeKiB));
        EXPECT_EQ(row.lowest, row.median);
        EXPECT_EQ(row.highest, row.median);
        EXPECT_EQ(row.unit, "KiB");
    }

    // Then each measurement for team 1, the reference, and teams 2 and 3.
    struct Expected {
        const char* quantity;
        const char* unit;
    };
    // Bandwidth stands twice because it is measured at two vector sizes: block 2 at 1000000
    // elements, block 3 at a size that depends on the machine.
    const Expected measured[] = {{"forkJoinLoop", "us"},
                                 {"forkJoinReduction", "us"},
                                 {"bandwidth", "GB/s"},
                                 {"bandwidth", "GB/s"}};
    // Now the exact count: a surplus row would pass the earlier lower bound and never be looked at
    // by the loop.
    ASSERT_EQ(rows.size(), caches.size() + 12);
    // Runs on across the blocks, so the order of the rows in the file is tested along with their
    // contents.
    std::size_t at = caches.size();
    int beyondSize = 0;
    for (int block = 0; block < 4; ++block) {
        // The bandwidth's teams from the largest down, the serial loop last.
        for (int i = 1; i <= 3; ++i, ++at) {
            // Fork/join blocks count up 1, 2, 3. For bandwidth, 4 - i gives 3, 2, 1.
            const int nbThreads = block < 2 ? i : 4 - i;
            const LimitsRow& row = rows[at];
            SCOPED_TRACE(lines[at + 1]);
            EXPECT_EQ(row.quantity, measured[block].quantity);
            EXPECT_EQ(row.unit, measured[block].unit);
            EXPECT_EQ(row.nbThreads, nbThreads);
            EXPECT_GE(row.grantedThreads, 1);
            // The runtime may grant fewer threads than were asked for, so only the bounds can be
            // tested, not equality.
            EXPECT_LE(row.grantedThreads, nbThreads);
            EXPECT_LE(row.lowest, row.median);
            EXPECT_LE(row.median, row.highest);
            if (block < 2) {
                EXPECT_EQ(row.size, 0);
            } else {
                EXPECT_GT(row.lowest, 0.0);
                // The larger size cannot be known beforehand, so it is taken from the first row of
                // the last block, and the other two rows of that block must repeat it.
                if (block == 3 && i == 1) beyondSize = row.size;
                EXPECT_EQ(row.size, block == 2 ? 1000000 : beyondSize);
            }
        }
    }
    // Beyond the benchmark's largest size, and at most 1 GiB of vectors.
    EXPECT_GT(beyondSize, 1000000);
    // At 12 bytes an element, 1 GiB allows at most 89478485 elements. The 12.0 makes the product a
    // double, as an int product would overflow from 178956971 elements on.
    EXPECT_LE(12.0 * beyondSize, 1073741824.0);
}

// One way of making out_limits.csv impossible to write: a directory of that name makes opening
// fail, while a link to /dev/full opens but fails once data is written out.
struct UnwritableCase {
    const char* description;
    bool directory;  // else a link to /dev/full
    std::string expectedError;
};

// GoogleTest calls this to show the parameter; without it the struct would be printed as raw
// bytes.
void PrintTo(const UnwritableCase& c, std::ostream* out) { *out << c.description; }

class UnwritableLimitsFile : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritableLimitsFile, IsOneErrorLineAndStatus1) {
    const UnwritableCase& c = GetParam();
    // Only the full-disk case depends on the device, so the directory case still runs on systems
    // without it.
    if (!c.directory && !std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    ScratchDirectory scratch;
    if (c.directory) {
        std::filesystem::create_directory(scratch / "out_limits.csv");
    } else {
        std::filesystem::create_symlink("/dev/full", scratch / "out_limits.csv");
    }
    const ProcessOutcome outcome = runLimitsIn(scratch.path(), {"--threads", "2"});
    ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    EXPECT_EQ(outcome.exitStatus, 1);
    // Comparing the whole list also demands that nothing else was printed to standard error.
    EXPECT_EQ(splitLines(outcome.err), std::vector<std::string>{c.expectedError});
    EXPECT_EQ(outcome.out, "");
    // The entry in the way is itself listed, so its name is the one allowed; a temporary or second
    // result file would fail here.
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path()))
        EXPECT_EQ(entry.path().filename(), "out_limits.csv") << "written beside it";
}

// The EISDIR text comes from strerror, so it follows the wording of the system's C library, while
// the full-disk text is written out.
INSTANTIATE_TEST_SUITE_P(
    OmpSpeedupLimits, UnwritableLimitsFile,
    ::testing::Values(UnwritableCase{"ADirectoryInTheWay", true,
                                     std::string("omp-speedup-limits: cannot open "
                                                 "out_limits.csv: ") +
                                         std::strerror(EISDIR)},
                      UnwritableCase{"AFullDisk", false,
                                     "omp-speedup-limits: cannot write out_limits.csv: No space "
                                     "left on device"}),
    [](const auto& info) { return std::string(info.param.description); });

TEST(OmpSpeedupLimits, MisuseIsNamedWithTheUsageAndNothingIsWritten) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome = runLimitsIn(scratch.path(), {"--threads", "9:2"});
    ASSERT_TRUE(outcome.exited);
    // Misuse ends with 2, which sets it apart from the 1 of a file that cannot be written.
    EXPECT_EQ(outcome.exitStatus, 2);
    const auto lines = splitLines(outcome.err);
    // Fatal, because the next checks read the first two lines; further usage lines may follow
    // them.
    ASSERT_GE(lines.size(), 2u) << outcome.err;
    EXPECT_EQ(lines[0], "omp-speedup-limits: --threads: the first team, 9, is past the last, 2");
    EXPECT_EQ(lines[1], "usage: omp-speedup-limits [--threads LAST | --threads FIRST:LAST]");
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

}  // namespace
