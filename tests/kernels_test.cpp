#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "benchmarks/pi_kernels.h"
#include "benchmarks/vector_kernels.h"

namespace {

// Sizes that do and do not divide among the team, and a team larger than the
// vector.
TEST(VectorKernels, EveryElementIsTheSumWhateverTheTeam) {
    for (int size : {1, 7, 1000, 100003}) {
        std::vector<float> a(size), b(size), serial(size, -1.0f);
        for (int i = 0; i < size; ++i) {
            a[i] = static_cast<float>(i % 32768) / 32767.0f;
            b[i] = static_cast<float>((i * 7) % 32768) / 32767.0f;
        }
        addVectorsSerial(a.data(), b.data(), serial.data(), size);
        for (int i = 0; i < size; ++i) ASSERT_EQ(serial[i], b[i] + a[i]) << i;
        for (int nbThreads : {2, 3, 9}) {
            std::vector<float> parallel(size, -1.0f);
            const int granted =
                addVectorsParallel(a.data(), b.data(), parallel.data(), size, nbThreads);
            EXPECT_GE(granted, 1);
            EXPECT_LE(granted, nbThreads);
            EXPECT_EQ(parallel, serial) << size << " elements, " << nbThreads << " threads";
        }
    }
}

TEST(PiKernels, SerialAndParallelSumsEstimatePi) {
    for (int nbPas : {100000, 1000000}) {
        const double step = 1.0 / nbPas;
        double som = 0.0;
        sumPiTermsSerial(nbPas, step, som);
        EXPECT_NEAR(step * som, M_PI, 1e-10) << nbPas;
        for (int nbThreads : {2, 5, 9}) {
            double parallelSom = 0.0;
            const int granted = sumPiTermsParallel(nbPas, step, nbThreads, parallelSom);
            EXPECT_GE(granted, 1);
            EXPECT_LE(granted, nbThreads);
            // Only the order of the additions differs.
            EXPECT_NEAR(parallelSom, som, 1e-12 * som)
                << nbPas << " steps, " << nbThreads << " threads";
        }
    }
}

TEST(PiKernels, TheSumAddsToWhatSomAlreadyHolds) {
    double fresh = 0.0;
    double serial = 1.0;
    double parallel = 1.0;
    sumPiTermsSerial(1000, 1.0 / 1000, fresh);
    sumPiTermsSerial(1000, 1.0 / 1000, serial);
    sumPiTermsParallel(1000, 1.0 / 1000, 4, parallel);
    EXPECT_NEAR(serial, fresh + 1.0, 1e-12 * serial);
    EXPECT_NEAR(parallel, serial, 1e-12 * serial);
}

}  // namespace
