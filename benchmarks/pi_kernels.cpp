#include "benchmarks/pi_kernels.h"

#include <omp.h>

void sumPiTermsSerial(int nbPas, double step, double& som) {
    double sum = som;
    for (int i = 1; i <= nbPas; ++i) {
        const double x = (i - 0.5) * step;
        sum = 4.0 / (x * x + 1.0) + sum;
    }
    som = sum;
}

int sumPiTermsParallel(int nbPas, double step, int nbThreads, double& som) {
    int grantedThreads = 0;
    double sum = som;
#pragma omp parallel num_threads(nbThreads) reduction(+ : sum)
    {
#pragma omp master
        grantedThreads = omp_get_num_threads();
        // nowait: the region's own barrier already joins the team.
#pragma omp for schedule(static) nowait
        for (int i = 1; i <= nbPas; ++i) {
            const double x = (i - 0.5) * step;
            sum = 4.0 / (x * x + 1.0) + sum;
        }
    }
    som = sum;
    return grantedThreads;
}
