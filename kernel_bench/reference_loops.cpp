/*
 * Both loops add 4 / (x * x + 1) at interval midpoints to the value already in som; scaling the
 * sum by step is left to the caller.
 */
#include "kernel_bench/reference_loops.h"

void sumPiTermsIntCounter(int nbPas, double step, double& som) {
    double sum = som;
    for (int i = 1; i <= nbPas; ++i) {
        const double x = (i - 0.5) * step;
        sum = 4.0 / (x * x + 1.0) + sum;
    }
    som = sum;
}

void sumPiTermsPlain64(std::int64_t nbPas, double step, double& som) {
    double sum = som;
    for (std::int64_t i = 1; i <= nbPas; ++i) {
        const double x = (i - 0.5) * step;
        sum = 4.0 / (x * x + 1.0) + sum;
    }
    som = sum;
}
