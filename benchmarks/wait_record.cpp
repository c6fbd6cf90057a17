#include "benchmarks/wait_record.h"

#include <omp.h>

#include <chrono>
#include <thread>

#include "harness/process_cpu_time.h"
#include "harness/stopwatch.h"

WaitRecord recordTeamWait(int nbThreads, double idleSeconds) {
    WaitRecord record;
#pragma omp parallel num_threads(nbThreads)
    {
#pragma omp master
        record.nbThreads = omp_get_num_threads();
    }
    Stopwatch timer;
    const double cpuBefore = processCpuSeconds();
    timer.start();
    // A sleeping master uses no processor: what the process uses meanwhile is
    // its waiting threads'.
    std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
    const double cpuAfter = processCpuSeconds();
    record.idleSeconds = timer.elapsed();
    if (cpuBefore >= 0 && cpuAfter >= 0) record.cpuSeconds = cpuAfter - cpuBefore;
        // The threads wait for the next region whether one comes or not; one
        // comes, as in a study.
#pragma omp parallel num_threads(nbThreads)
    {}
    return record;
}
