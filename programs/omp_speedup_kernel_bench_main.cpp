#include "harness/process_end.h"
#include "programs/kernel_bench_sequence.h"

int main() { endProcess(runKernelBench()); }
