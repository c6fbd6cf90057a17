/*
 * Times one vector addition, serial or with a team, turns its seconds into GB/s, and picks a
 * vector length that outgrows the caches.
 */
#include "limits/bandwidth.h"

#include <algorithm>

#include "benchmarks/vector_kernels.h"

VectorRun timeVectorAddition(const float* a, const float* b, float* c, int size, int nbThreads,
                             Stopwatch& timer) {
    if (nbThreads == 1) {
        timer.start();
        addVectorsSerial(a, b, c, size);
        return VectorRun{timer.elapsed(), 1};
    }
    timer.start();
    const int granted = addVectorsParallel(a, b, c, size, nbThreads);
    return VectorRun{timer.elapsed(), granted};
}

double gigabytesPerSecond(int size, double seconds) {
    return static_cast<double>(bytesPerVectorElement) * size / seconds / 1e9;
}

int sizeBeyondCaches(const std::vector<CacheLevel>& caches, std::uint64_t memoryLimit,
                     int atLeast) {
    std::uint64_t largestCache = 0;
    for (const CacheLevel& cache : caches)
        largestCache = std::max<std::uint64_t>(largestCache, cache.sizeKiB * 1024);
    // With a largest cache of 32768 KiB, four times that is 134217728 bytes, which at 12 bytes an
    // element gives 11184810 elements, the division rounding down.
    std::uint64_t bytes = largestCache == 0 ? largestVectorBytes : beyondCacheFactor * largestCache;
    bytes = std::min(bytes, largestVectorBytes);
    if (memoryLimit != 0) bytes = std::min(bytes, memoryLimit / 2);
    const std::uint64_t size = bytes / bytesPerVectorElement;
    // The floor comes last, so atLeast wins even over the memory limit.
    return static_cast<int>(std::max<std::uint64_t>(size, static_cast<std::uint64_t>(atLeast)));
}
