/*
 * Feeds a StallWatch made-up timings, the serial runs of a size first and then a team's, and
 * checks which stalls it returns and the exact words of each. One test carries a single watch
 * across two sizes, since its evidence builds up from one size to the next. The other gives each
 * case a watch of its own, so that no earlier size can count as evidence.
 */
#include "benchmarks/stall_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Five runs of `seconds`, the first nbSwitched of them switched out.
std::vector<TimedRun> runsOf(double seconds, int nbSwitched = 0, long long counted = 0) {
    // The last field is 3 for a run switched out and `counted` for the others; the case with
    // uncounted switches passes -1 there.
    std::vector<TimedRun> runs;
    for (int i = 0; i < 5; ++i)
        runs.push_back(TimedRun{seconds, 2, -1.0, i < nbSwitched ? 3 : counted});
    return runs;
}

constexpr double ms = 1e-3;

}  // namespace

// The stencil seen unbound on a loaded machine: every 2-thread run about
// 8 ms whatever the size. The study names the team at the first size whose
// runs show it, and the earlier size it finds flat, each once.
TEST(StallWatch, NamesATeamFlatAcrossSizesWhileTheSerialTimeGrows) {
    StallWatch watch(2, true);
    watch.serialRuns(100000, runsOf(0.1 * ms));
    // 80 times the serial 0.1 ms, yet nothing is named: no run was switched out, and there is no
    // other size to compare with.
    EXPECT_TRUE(watch.teamRuns(100000, 2, runsOf(8 * ms)).empty());
    watch.serialRuns(1000000, runsOf(1 * ms));
    // The serial time grew tenfold while the team stayed at 8 ms, which is the evidence that names
    // both sizes.
    const std::vector<StallWatch::Stall> stalls = watch.teamRuns(1000000, 2, runsOf(8 * ms));
    ASSERT_EQ(stalls.size(), 2u);
    EXPECT_EQ(stalls[0].size, 1000000);
    EXPECT_EQ(stalls[0].words,
              "stalled: 2 threads took 8.000 ms, 8.0 times the serial 1.000 ms (as long (8.000 "
              "ms) at size 100000, where the serial time is 10.0 times shorter): a thread waited "
              "for a processor; likely threads not bound, which the system may pile onto one "
              "processor (OMP_PROC_BIND=true binds them), or another program busy on the "
              "processors: run again");
    EXPECT_EQ(stalls[1].size, 100000);
    EXPECT_EQ(stalls[1].nbThreads, 2);
    // Taken up again, a team already named is not named twice.
    EXPECT_TRUE(watch.teamRuns(1000000, 2, runsOf(8 * ms)).empty());
}

TEST(StallWatch, NamesOnlyATeamFarAboveTheSerialTimeWithEvidenceOfAWait) {
    struct Case {
        const char* name;
        double serialSeconds;
        std::vector<TimedRun> team;
        int nbProcessors;
        bool unbound;
        const char* words;  // "" for none
    };
    // The cases without words each miss a condition: 2 of 5 runs are not most of them, 1.9 ms is
    // under twice 1 ms, and 1.2 ms is three times 0.4 ms but only 0.8 ms above it.
    const Case cases[] = {
        {"most runs switched out, bound", 1 * ms, runsOf(5 * ms, 3), 2, false,
         "stalled: 2 threads took 5.000 ms, 5.0 times the serial 1.000 ms (3 of its 5 runs "
         "switched out for another thread or process): a thread waited for a processor; likely "
         "another program busy on the processors: run again"},
        {"more threads than processors", 1 * ms, runsOf(5 * ms, 5), 1, false,
         "stalled: 2 threads took 5.000 ms, 5.0 times the serial 1.000 ms (5 of its 5 runs "
         "switched out for another thread or process): a thread waited for a processor; likely "
         "more threads than processors, each waiting for its turn: run again"},
        {"two of five switched out: no evidence", 1 * ms, runsOf(5 * ms, 2), 2, false, ""},
        {"switches not counted", 1 * ms, runsOf(5 * ms, 0, -1), 2, false, ""},
        {"slow, but less than twice the serial time", 1 * ms, runsOf(1.9 * ms, 5), 2, false, ""},
        {"twice the serial time, but less than 1 ms above it", 0.4 * ms, runsOf(1.2 * ms, 5), 2,
         false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StallWatch watch(c.nbProcessors, c.unbound);
        watch.serialRuns(1000, runsOf(c.serialSeconds));
        const std::vector<StallWatch::Stall> stalls = watch.teamRuns(1000, 2, c.team);
        if (std::string(c.words).empty()) {
            // front() is evaluated only when the expectation fails, which is when there is an
            // element to print.
            EXPECT_TRUE(stalls.empty()) << stalls.front().words;
        } else {
            ASSERT_EQ(stalls.size(), 1u);
            EXPECT_EQ(stalls[0].words, c.words);
        }
    }
}
