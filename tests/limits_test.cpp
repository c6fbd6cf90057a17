// The probe's pieces: where "beyond the caches" lies, and timed loops that
// really run.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "harness/stopwatch.h"
#include "limits/bandwidth.h"
#include "limits/fork_join.h"
#include "limits/limits_probe.h"
#include "tests/support/scratch_directory.h"

namespace {

CacheLevel cache(int level, char kind, std::uintmax_t sizeKiB) {
    CacheLevel c;
    c.level = level;
    c.kind = kind;
    c.sizeKiB = sizeKiB;
    return c;
}

TEST(SizeBeyondCaches, IsFourTimesTheLargestCacheWithinTheBounds) {
    constexpr std::uint64_t mib = 1 << 20;
    struct Case {
        const char* name;
        std::vector<CacheLevel> caches;
        std::uint64_t memoryLimit;
        int expected;
    };
    const Case cases[] = {
        {"an 8 MiB last level",
         {cache(1, 'd', 32), cache(2, 'u', 512), cache(3, 'u', 8192)},
         0,
         static_cast<int>(4 * 8 * mib / 12)},
        {"the largest, whatever the order",
         {cache(3, 'u', 8192), cache(2, 'u', 16384)},
         0,
         static_cast<int>(4 * 16 * mib / 12)},
        {"a huge cache: at most 1 GiB of vectors",
         {cache(3, 'u', 520192)},
         0,
         static_cast<int>((1 << 30) / 12)},
        {"caches unknown: 1 GiB", {}, 0, static_cast<int>((1 << 30) / 12)},
        {"sizes unknown: 1 GiB", {cache(2, 'u', 0)}, 0, static_cast<int>((1 << 30) / 12)},
        {"half the memory the process may use", {}, 600 * mib, static_cast<int>(300 * mib / 12)},
        {"never below the size asked for", {cache(2, 'u', 256)}, 0, 1000001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sizeBeyondCaches(c.caches, c.memoryLimit, 1000001), c.expected);
    }
}

TEST(Bandwidth, CountsTwelveBytesAnElement) {
    EXPECT_DOUBLE_EQ(gigabytesPerSecond(1000000, 0.001), 12.0);
    EXPECT_DOUBLE_EQ(gigabytesPerSecond(500000, 0.0005), 12.0);
}

// A body of bodyLength dependent multiply-adds takes at least one cycle each,
// even at 10 GHz: a body the optimiser deleted would take almost nothing.
TEST(ForkJoin, BodiesAndRegionsReallyRun) {
    Stopwatch timer;
    for (const RegionKind kind : {RegionKind::loop, RegionKind::reduction}) {
        const double body = timeSerialBodies(kind, 10000, timer);
        EXPECT_GE(body, bodyLength * 0.1e-9);
        int granted = 0;
        const double region = timeRegions(kind, 2, 1000, timer, granted);
        EXPECT_GE(region, bodyLength * 0.1e-9);
        EXPECT_GE(granted, 1);
        EXPECT_LE(granted, 2);
    }
}

// 12 MB moved in less than a microsecond would be 12 TB/s: no loop ran.
TEST(Bandwidth, TheTimedLoopReallyRuns) {
    const int size = 1000000;
    std::vector<float> a(size, 1.0f), b(size, 2.0f), c(size, 0.0f);
    Stopwatch timer;
    for (const int nbThreads : {1, 2}) {
        const VectorRun run =
            timeVectorAddition(a.data(), b.data(), c.data(), size, nbThreads, timer);
        EXPECT_GE(run.seconds, 1e-6) << nbThreads;
        EXPECT_GE(run.grantedThreads, 1);
        EXPECT_LE(run.grantedThreads, nbThreads);
        EXPECT_EQ(c[size - 1], 3.0f);
        c.assign(size, 0.0f);
    }
}

// Whoever shows the probe's progress hears of each row before it is
// measured, in the file's order, counted against all of them.
TEST(LimitsProbe, TellsOfEachRowBeforeMeasuringIt) {
    ScratchDirectory scratch;
    const WorkingDirectory inScratch(scratch.path());
    struct Told {
        std::string row;
        std::size_t nbDone;
        std::size_t nbRows;
    };
    std::vector<Told> told;
    // A memory limit of a byte keeps the rows beyond the caches at their
    // smallest size.
    const LimitsProbeOutcome outcome = runLimitsProbe(
        {1, 2}, 1, [&](const std::string& row, std::size_t nbDone, std::size_t nbRows) {
            told.push_back({row, nbDone, nbRows});
        });
    EXPECT_TRUE(outcome.complete);
    const std::vector<std::string> expectedStarts = {
        "forkJoinLoop with 1 thread",      "forkJoinLoop with 2 threads",
        "forkJoinReduction with 1 thread", "forkJoinReduction with 2 threads",
        "bandwidth with 2 threads at size", "bandwidth with 1 thread at size",
        "bandwidth with 2 threads at size", "bandwidth with 1 thread at size"};
    ASSERT_EQ(told.size(), expectedStarts.size());
    for (std::size_t i = 0; i < told.size(); ++i) {
        EXPECT_EQ(told[i].row.rfind(expectedStarts[i], 0), 0u) << told[i].row;
        EXPECT_EQ(told[i].nbDone, i);
        EXPECT_EQ(told[i].nbRows, expectedStarts.size());
    }
    EXPECT_EQ(told.back().row, outcome.lastRow);
}

}  // namespace
