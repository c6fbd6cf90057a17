#include "limits/fork_join.h"

#include <omp.h>

#include <algorithm>

#include "benchmarks/keep_observable.h"

namespace {

// The body's operands come from the caller, so the compiler cannot fold the
// chain into a constant.
inline double body(double seed) {
    double value = seed;
    for (int i = 0; i < bodyLength; ++i) value = value * 0.999999 + 0.5;
    return value;
}

}  // namespace

double timeRegions(RegionKind kind, int nbThreads, int nbRegions, Stopwatch& timer,
                   int& grantedThreads) {
    int fewest = nbThreads;
    double total = 0.0;
    timer.start();
    for (int region = 0; region < nbRegions; ++region) {
        int granted = 0;
        if (kind == RegionKind::loop) {
            // The vector kernel's region, its loop cut to one iteration a thread.
#pragma omp parallel num_threads(nbThreads)
            {
#pragma omp master
                granted = omp_get_num_threads();
#pragma omp for schedule(static) nowait
                for (int i = 0; i < nbThreads; ++i) {
                    double value = body(i);
                    keepObservable(value);
                }
            }
        } else {
            // The pi kernel's region: the same, under a sum reduction.
            double sum = total;
#pragma omp parallel num_threads(nbThreads) reduction(+ : sum)
            {
#pragma omp master
                granted = omp_get_num_threads();
#pragma omp for schedule(static) nowait
                for (int i = 0; i < nbThreads; ++i) sum += body(i);
            }
            total = sum;
        }
        fewest = std::min(fewest, granted);
    }
    const double seconds = timer.elapsed();
    keepObservable(total);
    grantedThreads = fewest;
    return seconds / nbRegions;
}

double timeSerialBodies(RegionKind kind, int nbBodies, Stopwatch& timer) {
    double total = 0.0;
    timer.start();
    for (int i = 0; i < nbBodies; ++i) {
        if (kind == RegionKind::loop) {
            double value = body(i);
            keepObservable(value);
        } else {
            total += body(i);
        }
    }
    const double seconds = timer.elapsed();
    keepObservable(total);
    return seconds / nbBodies;
}
