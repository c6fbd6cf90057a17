#include "kernel_bench/vector_alignment.h"

#include <algorithm>
#include <cstddef>

#include "benchmarks/keep_observable.h"
#include "benchmarks/vector_kernels.h"
#include "harness/aligned_floats.h"

namespace {

constexpr int offsetFloats = allocatorOffsetBytes / static_cast<int>(sizeof(float));

// Seconds per call over one batch; the team each call formed is kept outside
// the interval's arithmetic but inside its loop, as the sweep's runs keep it.
double secondsPerCall(Stopwatch& timer, const float* a, const float* b, float* c,
                      int& smallestTeam) {
    int smallest = alignmentTeam;
    timer.start();
    for (int call = 0; call < alignmentCallsPerRound; ++call)
        smallest =
            std::min(smallest, addVectorsParallel(a, b, c, alignmentVectorLength, alignmentTeam));
    const double seconds = timer.elapsed();
    smallestTeam = std::min(smallestTeam, smallest);
    return seconds / alignmentCallsPerRound;
}

}  // namespace

AlignmentRounds measureVectorAlignment(Stopwatch& timer) {
    // One block per vector, a line's worth longer than the vector, so that
    // both placements fit in the same memory and differ only in where they start.
    const auto length = static_cast<std::size_t>(alignmentVectorLength + offsetFloats);
    AlignedFloats a = allocateAlignedFloats(length);
    AlignedFloats b = allocateAlignedFloats(length);
    AlignedFloats c = allocateAlignedFloats(length);
    for (std::size_t i = 0; i < length; ++i) {
        a[i] = 0.5f + static_cast<float>(i % 7);
        b[i] = 0.25f * static_cast<float>(i % 5);
        c[i] = 0.0f;
    }
    const float* onLine[] = {a.get(), b.get()};
    const float* offLine[] = {a.get() + offsetFloats, b.get() + offsetFloats};

    AlignmentRounds rounds;
    rounds.smallestTeam = alignmentTeam;
    // Untimed calls first: the team's threads, first touches and caches are
    // not what either placement costs.
    addVectorsParallel(onLine[0], onLine[1], c.get(), alignmentVectorLength, alignmentTeam);
    addVectorsParallel(offLine[0], offLine[1], c.get() + offsetFloats, alignmentVectorLength,
                       alignmentTeam);
    const double bytes = bytesPerElement * alignmentVectorLength;
    for (int round = 0; round < alignmentRounds; ++round) {
        const double onSeconds =
            secondsPerCall(timer, onLine[0], onLine[1], c.get(), rounds.smallestTeam);
        const double offSeconds = secondsPerCall(timer, offLine[0], offLine[1],
                                                 c.get() + offsetFloats, rounds.smallestTeam);
        rounds.onLineGBs.push_back(bytes / onSeconds / 1e9);
        rounds.offLineGBs.push_back(bytes / offSeconds / 1e9);
        rounds.offOverOnTime.push_back(offSeconds / onSeconds);
    }
    // The sums were stored for something to read.
    float sum = 0.0f;
    for (std::size_t i = 0; i < length; i += 4096) sum += c[i];
    keepObservable(sum);
    return rounds;
}
