// The shared counter in process, run many times: it is built unoptimised
// (demos/CMakeLists.txt), so increments that are not made safe against one
// another lose some of their number in one run or another.
#include <gtest/gtest.h>
#include <omp.h>

#include <string>

#include "demos/demos.h"
#include "tests/support/csv_lines.h"

namespace {

TEST(CountShared, LosesNoIncrementInRepeatedRuns) {
    const int previousDefault = omp_get_max_threads();
    constexpr int nbThreads = 4;
    omp_set_num_threads(nbThreads);
    for (int round = 0; round < 20; ++round) {
        ::testing::internal::CaptureStdout();
        countShared();
        const auto lines = splitLines(::testing::internal::GetCapturedStdout());
        ASSERT_EQ(lines.size(), 2u * nbThreads + 1) << "round " << round;
        ASSERT_EQ(lines.back(), std::to_string(nbThreads * 1000000)) << "round " << round;
    }
    omp_set_num_threads(previousDefault);
}

}  // namespace
