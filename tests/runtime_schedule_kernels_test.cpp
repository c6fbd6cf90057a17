// The loops that leave their schedule to the runtime give, under every
// schedule of a study, what the static kernels give.
#include "benchmarks/runtime_schedule_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "benchmarks/pi_kernels.h"
#include "benchmarks/runtime_schedule.h"
#include "benchmarks/vector_kernels.h"
#include "harness/schedule_setting.h"
#include "programs/setting_trials.h"

namespace {

// The schedule trial and a few more: chunks of one, one larger than the loop,
// and the runtime's own choice.
std::vector<std::string> schedules() {
    std::vector<std::string> texts = scheduleTrial().values;
    for (const char* more : {"dynamic,1", "static,1", "guided,3", "static,100000000", "auto"})
        texts.push_back(more);
    return texts;
}

// Restores the runtime's schedule after a test, whatever it asserts.
class ScheduleGuard {
public:
    ScheduleGuard() : before(appliedScheduleSetting()) {}
    ~ScheduleGuard() { applyScheduleSetting(before); }
    ScheduleGuard(const ScheduleGuard&) = delete;
    ScheduleGuard& operator=(const ScheduleGuard&) = delete;

private:
    ScheduleSetting before;
};

TEST(RuntimeScheduleKernels, EveryElementIsTheStaticKernelsUnderEverySchedule) {
    ScheduleGuard guard;
    for (const int size : {1, 7, 1000, 100003}) {
        std::vector<float> a(size), b(size), expected(size, -1.0f);
        for (int i = 0; i < size; ++i) {
            a[i] = static_cast<float>(i % 32768) / 32767.0f;
            b[i] = static_cast<float>((i * 7) % 32768) / 32767.0f;
        }
        addVectorsParallel(a.data(), b.data(), expected.data(), size, 2);
        for (const std::string& schedule : schedules()) {
            applyScheduleSetting(*scheduleSettingOf(schedule));
            for (const int nbThreads : {1, 2, 3}) {
                std::vector<float> c(size, -1.0f);
                const int granted =
                    addVectorsRuntimeSchedule(a.data(), b.data(), c.data(), size, nbThreads);
                EXPECT_GE(granted, 1);
                EXPECT_LE(granted, nbThreads);
                EXPECT_EQ(c, expected)
                    << size << " elements, " << schedule << ", " << nbThreads << " threads";
            }
        }
    }
}

std::string asPiColumn(double estimate) {
    char text[64];
    std::snprintf(text, sizeof text, "%Lf", static_cast<long double>(estimate));
    return text;
}

// Under static the blocks fall to the threads as in the static kernel, so the
// sum is the same bit for bit; under another schedule the order of additions
// may change, never the digits the result files keep.
TEST(RuntimeScheduleKernels, PiIsTheStaticKernelsEstimateUnderEverySchedule) {
    ScheduleGuard guard;
    for (const int nbPas : {1, 33, 1000003}) {
        const double step = 1.0 / nbPas;
        for (const int nbThreads : {1, 2, 3}) {
            double staticSom = 0.0;
            sumPiTermsParallel(nbPas, step, nbThreads, staticSom);
            for (const std::string& schedule : schedules()) {
                applyScheduleSetting(*scheduleSettingOf(schedule));
                double som = 0.0;
                const int granted = sumPiTermsRuntimeSchedule(nbPas, step, nbThreads, som);
                EXPECT_GE(granted, 1);
                const std::string where = std::to_string(nbPas) + " steps, " + schedule + ", " +
                                          std::to_string(nbThreads) + " threads";
                if (schedule == "static") {
                    EXPECT_EQ(som, staticSom) << where;
                }
                EXPECT_NEAR(step * som, step * staticSom, 1e-12) << where;
                EXPECT_EQ(asPiColumn(step * som), asPiColumn(step * staticSom)) << where;
            }
        }
    }
}

}  // namespace
