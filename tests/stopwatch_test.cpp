#include "harness/stopwatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/fake_counter.h"

namespace {

class StopwatchArithmetic : public ::testing::Test {
protected:
    void SetUp() override {
        FakeCounter::now = 1000;
        FakeCounter::frequency = 400;
    }
};

TEST_F(StopwatchArithmetic, HundredTicksAtFourHundredPerSecondIsAQuarterSecond) {
    FakeStopwatch timer;
    timer.start();
    FakeCounter::now += 100;
    EXPECT_DOUBLE_EQ(timer.elapsed(), 0.25);
}

TEST_F(StopwatchArithmetic, ElapsedWithoutTicksIsZero) {
    FakeStopwatch timer;
    timer.start();
    EXPECT_EQ(timer.elapsed(), 0.0);
}

TEST_F(StopwatchArithmetic, SecondElapsedMeasuresFromTheSameStart) {
    FakeStopwatch timer;
    timer.start();
    FakeCounter::now += 100;
    EXPECT_DOUBLE_EQ(timer.elapsed(), 0.25);
    FakeCounter::now += 300;
    EXPECT_DOUBLE_EQ(timer.elapsed(), 1.0);
}

TEST_F(StopwatchArithmetic, FrequencyIsReadOnceAtConstruction) {
    FakeStopwatch timer;
    FakeCounter::frequency = 1;
    timer.start();
    FakeCounter::now += 200;
    EXPECT_DOUBLE_EQ(timer.elapsed(), 0.5);
}

// Counts beyond 2^53 ticks (a counter running for months at a GHz rate) keep
// their difference exact because it is formed in integers first.
TEST_F(StopwatchArithmetic, LargeCounterValuesKeepTheirDifference) {
    FakeCounter::now = (std::int64_t{1} << 60) + 1;
    FakeCounter::frequency = 1000000000;
    FakeStopwatch timer;
    timer.start();
    FakeCounter::now += 3;
    EXPECT_DOUBLE_EQ(timer.elapsed(), 3e-9);
}

TEST(PerformanceCounter, IsMonotonicWithAPositiveRate) {
    EXPECT_GT(PerformanceCounter::ticksPerSecond(), 0);
    const std::int64_t first = PerformanceCounter::ticks();
    const std::int64_t second = PerformanceCounter::ticks();
    EXPECT_GE(second, first);

    Stopwatch timer;
    timer.start();
    EXPECT_GE(timer.elapsed(), 0.0);
}

// A sleep lasts about as long as asked or longer: the counter must advance by
// that much, and the stopwatch must measure it. A counter that stands still,
// or runs slower than the rate it reports, falls short. (Windows may wake a
// sleeper a little before its timer tick: the bound leaves it a tenth.)
TEST(PerformanceCounter, AdvancesAtLeastAsFarAsASleepLasts) {
    const auto sleep = std::chrono::milliseconds(50);
    const double sleepSeconds = 0.9 * std::chrono::duration<double>(sleep).count();
    Stopwatch timer;
    const std::int64_t before = PerformanceCounter::ticks();
    timer.start();
    std::this_thread::sleep_for(sleep);
    const double measured = timer.elapsed();
    const std::int64_t after = PerformanceCounter::ticks();

    const double counted = static_cast<double>(after - before) /
                           static_cast<double>(PerformanceCounter::ticksPerSecond());
    EXPECT_GE(counted, sleepSeconds);
    EXPECT_GE(measured, sleepSeconds);
}

}  // namespace
