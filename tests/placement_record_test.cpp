// The record of what a loop did under the runtime's schedule: the shares of
// the iterations change with the schedule, and the record adds up.
#include "benchmarks/placement_record.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "benchmarks/pi_kernels.h"
#include "benchmarks/runtime_schedule.h"
#include "harness/schedule_setting.h"

namespace {

class ScheduleGuard {
public:
    ScheduleGuard() : before(appliedScheduleSetting()) {}
    ~ScheduleGuard() { applyScheduleSetting(before); }
    ScheduleGuard(const ScheduleGuard&) = delete;
    ScheduleGuard& operator=(const ScheduleGuard&) = delete;

private:
    ScheduleSetting before;
};

// A loop whose first iteration of each thread waits until every thread of the
// team has reached the loop: no thread can run it all before the others
// start, which a busy machine would otherwise allow under a dynamic schedule.
// Every thread must get a chunk: the loops here have more chunks than threads.
PlacementRecord recordWithTeamPresent(const std::string& schedule, int nbIterations,
                                      int nbThreads) {
    applyScheduleSetting(*scheduleSettingOf(schedule));
    std::atomic<int> arrived{0};
    std::vector<std::atomic<bool>> started(static_cast<std::size_t>(nbThreads));
    return recordPlacement(nbIterations, nbThreads, [&](int) {
        if (started[static_cast<std::size_t>(omp_get_thread_num())].exchange(true)) return;
        arrived.fetch_add(1);
        while (arrived.load() < omp_get_num_threads()) std::this_thread::yield();
    });
}

long long totalIterations(const PlacementRecord& record) {
    long long total = 0;
    for (const ThreadPlacement& thread : record.threads) total += thread.nbIterations;
    return total;
}

TEST(PlacementRecord, StaticGivesEachThreadOneContiguousShare) {
    ScheduleGuard guard;
    const PlacementRecord record = recordWithTeamPresent("static", 1001, 2);
    ASSERT_EQ(record.nbThreads, 2);
    ASSERT_EQ(record.threads.size(), 2u);
    EXPECT_EQ(record.threads[0].nbIterations, 501);
    EXPECT_EQ(record.threads[1].nbIterations, 500);
    EXPECT_EQ(record.threads[0].firstIteration, 0);
    EXPECT_EQ(record.threads[1].firstIteration, 501);
    for (const ThreadPlacement& thread : record.threads) EXPECT_EQ(thread.nbRanges, 1);
}

// 1000 iterations in chunks of 16 make 63 chunks, dealt in turn.
TEST(PlacementRecord, AStaticChunkDealsTheChunksInTurn) {
    ScheduleGuard guard;
    const PlacementRecord record = recordWithTeamPresent("static,16", 1000, 2);
    ASSERT_EQ(record.threads.size(), 2u);
    EXPECT_EQ(record.threads[0].nbRanges, 32);
    EXPECT_EQ(record.threads[1].nbRanges, 31);
    EXPECT_EQ(record.threads[0].nbIterations, 31 * 16 + 8);
    EXPECT_EQ(record.threads[1].nbIterations, 31 * 16);
    EXPECT_EQ(record.threads[1].firstIteration, 16);
}

// Under dynamic,1 the thread that reaches the loop first waits in iteration 0
// while the other takes iteration 1, where static starts the second half of
// the loop with the second thread.
TEST(PlacementRecord, DynamicOneDealsTheIterationsOneByOneWhereStaticHalvesThem) {
    ScheduleGuard guard;
    const PlacementRecord staticRecord = recordWithTeamPresent("static", 1000, 2);
    const PlacementRecord dynamicRecord = recordWithTeamPresent("dynamic,1", 1000, 2);
    ASSERT_EQ(dynamicRecord.threads.size(), 2u);
    EXPECT_EQ(totalIterations(dynamicRecord), 1000);
    EXPECT_EQ(staticRecord.threads[0].nbRanges, 1);
    EXPECT_EQ(staticRecord.threads[1].nbRanges, 1);
    EXPECT_EQ(staticRecord.threads[1].firstIteration, 500);
    EXPECT_EQ(
        std::min(dynamicRecord.threads[0].firstIteration, dynamicRecord.threads[1].firstIteration),
        0);
    EXPECT_EQ(
        std::max(dynamicRecord.threads[0].firstIteration, dynamicRecord.threads[1].firstIteration),
        1);
    EXPECT_GE(dynamicRecord.threads[0].nbIterations, 1);
    EXPECT_GE(dynamicRecord.threads[1].nbIterations, 1);
    EXPECT_TRUE(sharesDiffer(staticRecord, dynamicRecord));
    EXPECT_FALSE(sharesDiffer(staticRecord, recordWithTeamPresent("static", 1000, 2)));
}

TEST(PlacementRecord, EveryIterationIsCountedOnceUnderEverySchedule) {
    ScheduleGuard guard;
    for (const char* schedule : {"static", "static,16", "dynamic,16", "dynamic,1024", "guided"})
        for (const int nbThreads : {1, 2, 3}) {
            const PlacementRecord record = recordWithTeamPresent(schedule, 5000, nbThreads);
            EXPECT_EQ(totalIterations(record), 5000) << schedule << ", " << nbThreads;
            ASSERT_EQ(static_cast<int>(record.threads.size()), record.nbThreads);
            for (int t = 0; t < record.nbThreads; ++t) {
                const ThreadPlacement& thread = record.threads[static_cast<std::size_t>(t)];
                EXPECT_EQ(thread.thread, t);
                EXPECT_LE(thread.nbRanges, thread.nbIterations);
                EXPECT_EQ(thread.nbIterations == 0, thread.firstIteration == -1);
                // Where the system names processors, every thread was seen on
                // one at least, and on one it may use.
                if (!thread.allowedProcessors.empty()) {
                    ASSERT_FALSE(thread.processors.empty()) << schedule;
                    for (const int processor : thread.processors)
                        EXPECT_NE(std::find(thread.allowedProcessors.begin(),
                                            thread.allowedProcessors.end(), processor),
                                  thread.allowedProcessors.end());
                }
            }
        }
}

// The records of our two loops count their own iterations: elements, and
// blocks of 32 steps.
TEST(PlacementRecord, OurLoopsCountElementsAndBlocks) {
    ScheduleGuard guard;
    applyScheduleSetting(*scheduleSettingOf("dynamic,16"));
    std::vector<float> a(1000, 1.0f), b(1000, 2.0f), c(1000, 0.0f);
    const PlacementRecord vector = recordVectorPlacement(a.data(), b.data(), c.data(), 1000, 2);
    EXPECT_EQ(totalIterations(vector), 1000);
    EXPECT_EQ(c, std::vector<float>(1000, 3.0f));

    const int nbPas = 1000003;
    const double step = 1.0 / nbPas;
    double som = 0.0;
    const PlacementRecord pi = recordPiPlacement(nbPas, step, 2, som);
    EXPECT_EQ(totalIterations(pi), (nbPas + 31) / 32);
    double staticSom = 0.0;
    sumPiTermsParallel(nbPas, step, 2, staticSom);
    EXPECT_NEAR(step * som, step * staticSom, 1e-12);
}

PlacementRecord twoThreads(long long first0, int ranges0, long long first1, int ranges1) {
    PlacementRecord record;
    record.nbThreads = 2;
    record.threads.resize(2);
    record.threads[0] = ThreadPlacement{0, 500, ranges0, first0, 0, {0}, {0}};
    record.threads[1] = ThreadPlacement{1, 500, ranges1, first1, 1, {1}, {1}};
    return record;
}

TEST(PlacementRecord, SharesDifferWhereAThreadRanOtherIterations) {
    const PlacementRecord halves = twoThreads(0, 1, 500, 1);
    EXPECT_FALSE(sharesDiffer(halves, halves));
    EXPECT_TRUE(sharesDiffer(halves, twoThreads(0, 1, 499, 1)));
    EXPECT_TRUE(sharesDiffer(halves, twoThreads(0, 32, 500, 1)));
    PlacementRecord moreOnOne = halves;
    moreOnOne.threads[0].nbIterations = 501;
    EXPECT_TRUE(sharesDiffer(halves, moreOnOne));
    PlacementRecord alone = halves;
    alone.nbThreads = 1;
    alone.threads.resize(1);
    EXPECT_TRUE(sharesDiffer(halves, alone));
    // Another processor is no other share.
    PlacementRecord moved = halves;
    moved.threads[1].processors = {0};
    EXPECT_FALSE(sharesDiffer(halves, moved));
}

TEST(PlacementRecord, PlacesDifferWhereAThreadHoldsAnotherPlaceOrMask) {
    const PlacementRecord bound = twoThreads(0, 1, 500, 1);
    EXPECT_FALSE(placesDiffer(bound, bound));
    PlacementRecord unbound = bound;
    for (ThreadPlacement& thread : unbound.threads) {
        thread.place = -1;
        thread.allowedProcessors = {0, 1};
    }
    EXPECT_TRUE(placesDiffer(bound, unbound));
    PlacementRecord maskOnly = bound;
    maskOnly.threads[1].allowedProcessors = {0, 1};
    EXPECT_TRUE(placesDiffer(bound, maskOnly));
    // An unbound thread seen elsewhere, or another share, is no other placement.
    PlacementRecord seenElsewhere = unbound;
    seenElsewhere.threads[0].processors = {1};
    seenElsewhere.threads[0].nbIterations = 1000;
    EXPECT_FALSE(placesDiffer(unbound, seenElsewhere));
}

}  // namespace
