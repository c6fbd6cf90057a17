/*
 * Adds two float arrays into a third, on the calling thread or over an OpenMP team, with the same
 * loop body.
 */
#include "benchmarks/vector_kernels.h"

#include <omp.h>

#include "benchmarks/keep_observable.h"

void addVectorsSerial(const float* a, const float* b, float* c, int size) {
    for (int i = 0; i < size; ++i) c[i] = b[i] + a[i];
    keepStoresObservable();
}

int addVectorsParallel(const float* a, const float* b, float* c, int size, int nbThreads) {
    int grantedThreads = 0;
#pragma omp parallel num_threads(nbThreads)
    {
#pragma omp master
        // One thread alone writes this shared variable, so it needs no lock; it is read after the
        // region's closing barrier.
        grantedThreads = omp_get_num_threads();
        // nowait: the region's own barrier already joins the team.
#pragma omp for schedule(static) nowait
        for (int i = 0; i < size; ++i) c[i] = b[i] + a[i];
    }
    keepStoresObservable();
    return grantedThreads;
}
