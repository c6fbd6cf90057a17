#include "benchmarks/pi_kernels.h"

#include <omp.h>

#include "benchmarks/pi_terms.h"

void sumPiTermsSerial(int nbPas, double step, double& som) {
    double sum = som;
    const int nbBlocks = piBlockCount(nbPas);
    for (int block = 0; block < nbBlocks; ++block) sum = addPiTermsOfBlock(block, nbPas, step, sum);
    som = sum;
}

int sumPiTermsParallel(int nbPas, double step, int nbThreads, double& som) {
    return sumPiTermsOfBlocksParallel(0, piBlockCount(nbPas), nbPas, step, nbThreads, som);
}

int sumPiTermsOfBlocksParallel(int firstBlock, int endBlock, int nbPas, double step, int nbThreads,
                               double& som) {
    int grantedThreads = 0;
    double sum = som;
#pragma omp parallel num_threads(nbThreads) reduction(+ : sum)
    {
#pragma omp master
        grantedThreads = omp_get_num_threads();
        // The static schedule gives each thread one contiguous run of blocks,
        // which it sums in step order. nowait: the region's own barrier
        // already joins the team.
#pragma omp for schedule(static) nowait
        for (int block = firstBlock; block < endBlock; ++block)
            sum = addPiTermsOfBlock(block, nbPas, step, sum);
    }
    som = sum;
    return grantedThreads;
}
