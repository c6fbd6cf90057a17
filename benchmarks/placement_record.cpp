/*
 * Runs a schedule(runtime) loop once while each thread notes which iterations it took and on which
 * processors it ran. recordLoop holds the team and the counting, and the public functions hand it
 * a body: a callback, the vector addition or one pi block. The slots are allocated before the
 * region and each thread writes its own, so the counting needs no lock.
 */
#include "benchmarks/placement_record.h"

#include <omp.h>

#include <set>

#include "benchmarks/keep_observable.h"
#include "benchmarks/pi_terms.h"
#include "harness/current_processor.h"

namespace {

// The loop of the runtime-schedule kernels with each thread's share counted
// around the iteration: `iteration(thread, i)` is the kernel's body.
template <typename Iteration>
PlacementRecord recordLoop(int nbIterations, int nbThreads, Iteration iteration) {
    PlacementRecord record;
    std::vector<ThreadPlacement> threads(static_cast<std::size_t>(nbThreads));
#pragma omp parallel num_threads(nbThreads)
    {
        const int thread = omp_get_thread_num();
#pragma omp master
        // The master alone writes this field, and it is read only after the region has joined.
        record.nbThreads = omp_get_num_threads();
        ThreadPlacement& mine = threads[static_cast<std::size_t>(thread)];
        mine.thread = thread;
        mine.place = omp_get_place_num();
        mine.allowedProcessors = threadAllowedProcessors();
        // Where it joined the team, then at each range's start: an unbound
        // thread may move between ranges.
        std::set<int> seen;
        if (const int processor = currentProcessor(); processor >= 0) seen.insert(processor);
        // Not -1: a thread that starts at iteration 0 must still see a jump. Taking 0, 1, 2, 8, 9
        // then counts two ranges, and adjacent chunks count as one.
        long long previous = -2;
#pragma omp for schedule(runtime)
        for (int i = 0; i < nbIterations; ++i) {
            if (i != previous + 1) {
                ++mine.nbRanges;
                if (mine.firstIteration < 0) mine.firstIteration = i;
                if (const int processor = currentProcessor(); processor >= 0)
                    seen.insert(processor);
            }
            previous = i;
            ++mine.nbIterations;
            iteration(thread, i);
        }
        mine.processors.assign(seen.begin(), seen.end());
    }
    // The runtime may grant fewer threads than asked for, and the slots past the team were never
    // filled.
    threads.resize(static_cast<std::size_t>(record.nbThreads));
    record.threads = std::move(threads);
    return record;
}

}  // namespace

PlacementRecord recordPlacement(int nbIterations, int nbThreads,
                                const std::function<void(int)>& iteration) {
    return recordLoop(nbIterations, nbThreads, [&](int, int i) { iteration(i); });
}

PlacementRecord recordVectorPlacement(const float* a, const float* b, float* c, int size,
                                      int nbThreads) {
    PlacementRecord record = recordLoop(size, nbThreads, [&](int, int i) { c[i] = b[i] + a[i]; });
    keepStoresObservable();
    return record;
}

PlacementRecord recordPiPlacement(int nbPas, double step, int nbThreads, double& som) {
    std::vector<double> sums(static_cast<std::size_t>(nbThreads), 0.0);
    PlacementRecord record = recordLoop(piBlockCount(nbPas), nbThreads, [&](int thread, int block) {
        double& sum = sums[static_cast<std::size_t>(thread)];
        sum = addPiTermsOfBlock(block, nbPas, step, sum);
    });
    // A thread that took no block adds 0.0, and the value som came in with is kept.
    for (const double sum : sums) som += sum;
    return record;
}
