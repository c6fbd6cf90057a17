/*
 * Runs the vector addition and the pi sum in a team whose loop schedule is looked up in the
 * runtime when the loop starts. In both, the master alone writes the team size, which is read
 * after the region has joined.
 */
#include "benchmarks/runtime_schedule_kernels.h"

#include <omp.h>

#include "benchmarks/keep_observable.h"
#include "benchmarks/pi_terms.h"

int addVectorsRuntimeSchedule(const float* a, const float* b, float* c, int size, int nbThreads) {
    int grantedThreads = 0;
#pragma omp parallel num_threads(nbThreads)
    {
#pragma omp master
        grantedThreads = omp_get_num_threads();
        // nowait: the region's own barrier already joins the team.
#pragma omp for schedule(runtime) nowait
        for (int i = 0; i < size; ++i) c[i] = b[i] + a[i];
    }
    keepStoresObservable();
    return grantedThreads;
}

int sumPiTermsRuntimeSchedule(int nbPas, double step, int nbThreads, double& som) {
    int grantedThreads = 0;
    // Each thread's copy starts at 0, and the incoming som is added once at the join, whatever the
    // team size.
    double sum = som;
    const int nbBlocks = piBlockCount(nbPas);
#pragma omp parallel num_threads(nbThreads) reduction(+ : sum)
    {
#pragma omp master
        grantedThreads = omp_get_num_threads();
#pragma omp for schedule(runtime) nowait
        for (int block = 0; block < nbBlocks; ++block)
            sum = addPiTermsOfBlock(block, nbPas, step, sum);
    }
    som = sum;
    return grantedThreads;
}
