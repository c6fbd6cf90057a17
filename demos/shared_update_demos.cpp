/*
 * Shows two ways for a team to combine its work: atomic updates of one shared variable, and
 * private copies merged by a reduction.
 */
#include <omp.h>

#include <cstdio>

#include "demos/demos.h"

namespace {

constexpr int nbIncrements = 1000000;

}  // namespace

void countShared() {
    int counter = 0;
#pragma omp parallel shared(counter)
    {
        const int thread = omp_get_thread_num();
        std::printf("running %d\n", thread);
        for (int pass = 0; pass < nbIncrements; ++pass) {
            // A plain read-add-write from several threads at once loses updates.
#pragma omp atomic
            ++counter;
        }
        std::printf("run %d\n", thread);
    }
    // The region's closing barrier has passed, so the total is final: four threads give 4000000.
    std::printf("%d\n", counter);
}

void reduceSum() {
    int t = 0;
#pragma omp parallel reduction(+ : t)
    {
        // Sets this thread's private copy. The copies are added to the original 0 as the region
        // ends: two threads give 2 + 3 = 5.
        t = omp_get_thread_num() + 2;
        std::printf("Partial %d\n", t);
    }
    std::printf("reduction %d\n", t);
}
