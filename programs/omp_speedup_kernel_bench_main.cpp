#include "harness/process_end.h"
#include "programs/kernel_bench_sequence.h"

int main(int argc, char** argv) { endProcess(runKernelBench({argv + 1, argv + argc})); }
