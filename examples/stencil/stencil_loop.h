// The three-point stencil that both the sweep's kernel (stencil.cpp) and the
// Google Benchmark program (stencil_benchmark.cpp) time. The loops live in
// stencil_loop.cpp, a file of their own compiled into each program, so that
// both time the same instructions: inlined into Google Benchmark's timing loop,
// Clang left the serial loop unvectorised there and vectorised it in the
// sweep, and a serial time twice as long gave a speed-up near 4 on 2 threads.
#pragma once

// out[i] is the mean of in[i-1], in[i] and in[i+1]; the two ends are copied.
void threePointStencil(const double* in, double* out, int n);

// The same loop shared by a team of nbThreads in equal static blocks; returns
// the team the runtime formed.
int threePointStencilTeam(const double* in, double* out, int n, int nbThreads);
