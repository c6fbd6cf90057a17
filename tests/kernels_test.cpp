#include <gtest/gtest.h>

#include <cmath>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "benchmarks/pi_kernels.h"
#include "benchmarks/pi_terms.h"
#include "benchmarks/vector_kernels.h"
#include "harness/aligned_floats.h"

namespace {

// Sizes from one float to beyond the allocator's switch to whole pages: every
// vector starts a cache line and holds every element it was asked for.
TEST(AlignedFloats, EveryVectorStartsACacheLine) {
    for (std::size_t length : {std::size_t{1}, std::size_t{5}, std::size_t{1000003}}) {
        const AlignedFloats floats = allocateAlignedFloats(length);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(floats.get()) % vectorAlignment, 0u);
        floats[0] = 1.0f;
        floats[length - 1] = 2.0f;
        EXPECT_EQ(floats[length - 1], 2.0f);
    }
}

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

// The simplest form of the loop: what the kernels must add up to.
double plainPiSum(int nbPas, double step) {
    double som = 0.0;
    for (std::int64_t i = 1; i <= nbPas; ++i) {
        const double x = (i - 0.5) * step;
        som = 4.0 / (x * x + 1.0) + som;
    }
    return som;
}

// Sizes around the kernels' blocks of steps, below a block per thread, and
// the sweep's own. The serial sum is the plain loop's to the last bit; the
// parallel sums differ only in where the runtime adds the threads' partial
// sums, and a team of one has none to add.
TEST(PiKernels, SerialSumIsThePlainLoopsAndParallelSumsAgree) {
    for (int nbPas : {1, 7, 31, 32, 33, 95, 100000, 1000003}) {
        SCOPED_TRACE(std::to_string(nbPas) + " steps");
        const double step = 1.0 / nbPas;
        double som = 0.0;
        sumPiTermsSerial(nbPas, step, som);
        EXPECT_EQ(som, plainPiSum(nbPas, step));
        if (nbPas >= 100000) {
            EXPECT_NEAR(step * som, M_PI, 1e-10);
        }
        for (int nbThreads : {1, 2, 5, 9}) {
            double parallelSom = 0.0;
            const int granted = sumPiTermsParallel(nbPas, step, nbThreads, parallelSom);
            EXPECT_GE(granted, 1);
            EXPECT_LE(granted, nbThreads);
            if (granted == 1) {
                EXPECT_EQ(parallelSom, som) << nbThreads << " threads";
            } else {
                EXPECT_NEAR(parallelSom, som, 1e-12 * som) << nbThreads << " threads";
            }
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

// The files hold sizes up to INT_MAX steps. Running that many takes seconds,
// but the blocks that end the loop show whether its counting overflows: every
// block is counted, and the last one holds exactly the plain loop's last steps.
TEST(PiKernels, BlocksReachTheLargestSizeWithoutOverflow) {
    struct Case {
        int nbPas;
        int nbBlocks;
        int lastCount;
    };
    for (const Case c : {Case{1, 1, 1}, Case{31, 1, 31}, Case{32, 1, 32}, Case{33, 2, 1},
                         Case{INT_MAX - 31, 67108863, 32}, Case{INT_MAX, 67108864, 31}}) {
        SCOPED_TRACE(std::to_string(c.nbPas) + " steps");
        ASSERT_EQ(piBlockCount(c.nbPas), c.nbBlocks);
        const double step = 1.0 / c.nbPas;
        const std::int64_t lastFirst = static_cast<std::int64_t>(c.nbPas) - c.lastCount + 1;
        double plain = 0.0;
        for (std::int64_t i = lastFirst; i <= c.nbPas; ++i) {
            const double x = (i - 0.5) * step;
            plain = 4.0 / (x * x + 1.0) + plain;
        }
        EXPECT_EQ(addPiTermsOfBlock(c.nbBlocks - 1, c.nbPas, step, 0.0), plain);
    }
}

}  // namespace
