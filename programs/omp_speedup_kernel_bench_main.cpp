/*
 * Binds the teams before the measurements, then ends the process with runKernelBench's result.
 */
#include "harness/process_end.h"
#include "harness/thread_binding.h"
#include "programs/kernel_bench_sequence.h"

int main(int argc, char** argv) {
    bindTeamsByDefault("omp-speedup-kernel-bench", argv);
    endProcess(runKernelBench({argv + 1, argv + argc}));
}
