/*
 * Computes the same three-point mean serially and in a team. The input is only read and each
 * output cell is written once, so the threads need no locking.
 */
#include "stencil_loop.h"

#include <omp.h>

void threePointStencil(const double* in, double* out, int n) {
    // Without this, out[n - 1] would write before the array. With n = 1 both ends are the same
    // cell and the loop does nothing.
    if (n == 0) return;
    out[0] = in[0];
    out[n - 1] = in[n - 1];
    for (int i = 1; i < n - 1; ++i) out[i] = (in[i - 1] + in[i] + in[i + 1]) / 3.0;
}

int threePointStencilTeam(const double* in, double* out, int n, int nbThreads) {
    if (n == 0) return nbThreads;
    int granted = 0;
#pragma omp parallel num_threads(nbThreads)
    {
#pragma omp master
        {
            granted = omp_get_num_threads();
            // The master construct has no barrier, and needs none: the loop below never writes the
            // two end cells.
            out[0] = in[0];
            out[n - 1] = in[n - 1];
        }
#pragma omp for schedule(static) nowait
        for (int i = 1; i < n - 1; ++i) out[i] = (in[i - 1] + in[i] + in[i + 1]) / 3.0;
    }
    return granted;
}
