/*
 * Shows how a team divides work, by letting the threads print as they go. Each routine opens its
 * own region and shares no variables between threads; only the output mixes, so the order of lines
 * from different threads changes from run to run.
 */
#include <omp.h>

#include <cstdio>

#include "demos/demos.h"

void helloTeam() {
#pragma omp parallel
    std::printf("hello from %d of %d\n", omp_get_thread_num(), omp_get_num_threads());
}

void helloLoop() {
#pragma omp parallel
    {
#pragma omp for schedule(static)
        for (int i = 0; i <= 4; ++i) std::printf("hello from %d at %d\n", omp_get_thread_num(), i);
    }
}

// The thread number is read for every line: a section never moves to another
// thread, and the output shows it.
void runSections() {
#pragma omp parallel
    {
#pragma omp sections
        {
#pragma omp section
            // With fewer than three threads, one thread runs more than one section; with more, the
            // others wait at the end of the construct.
            for (int line = 0; line < 10; ++line)
                std::printf("To do A: %d\n", omp_get_thread_num());
#pragma omp section
            for (int line = 0; line < 10; ++line)
                std::printf("To do B: %d\n", omp_get_thread_num());
#pragma omp section
            for (int line = 0; line < 10; ++line)
                std::printf("To do C: %d\n", omp_get_thread_num());
        }
    }
}

void timeParallelLoop() {
    std::printf("Hello\n");
    const double start = omp_get_wtime();
#pragma omp parallel for num_threads(2) schedule(static)
    // Each thread prints its own block in ascending order, but the two blocks interleave.
    for (int i = 0; i <= 99999; ++i) std::printf(" %d ", i);
    // Read after the loop's implicit barrier, so the time covers both threads and their printing.
    const double end = omp_get_wtime();
    std::printf("CPUtime=%f\n", end - start);
}
