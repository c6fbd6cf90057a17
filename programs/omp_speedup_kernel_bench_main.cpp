#include "harness/process_end.h"
#include "kernel_bench/kernel_bench.h"

int main() { endProcess(runKernelBench()); }
