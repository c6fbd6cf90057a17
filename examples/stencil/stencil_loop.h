// The three-point stencil that both the sweep's kernel (stencil.cpp) and the
// Google Benchmark program (stencil_benchmark.cpp) time: one loop, compiled
// into each, so that both measure the same instructions.
#pragma once

#include <omp.h>

// out[i] is the mean of in[i-1], in[i] and in[i+1]; the two ends are copied.
inline void threePointStencil(const double* in, double* out, int n) {
    if (n == 0) return;
    out[0] = in[0];
    out[n - 1] = in[n - 1];
    for (int i = 1; i < n - 1; ++i) out[i] = (in[i - 1] + in[i] + in[i + 1]) / 3.0;
}

// The same loop shared by a team of nbThreads in equal static blocks; returns
// the team the runtime formed.
inline int threePointStencilTeam(const double* in, double* out, int n, int nbThreads) {
    if (n == 0) return nbThreads;
    int granted = 0;
#pragma omp parallel num_threads(nbThreads)
    {
#pragma omp master
        {
            granted = omp_get_num_threads();
            out[0] = in[0];
            out[n - 1] = in[n - 1];
        }
#pragma omp for schedule(static) nowait
        for (int i = 1; i < n - 1; ++i) out[i] = (in[i - 1] + in[i] + in[i + 1]) / 3.0;
    }
    return granted;
}
