#include <omp.h>

#include <cstdio>

#include "demos/demos.h"

// The num_threads clauses size one region each; omp_get_max_threads keeps
// answering with the default set here.
void showMaxThreads() {
    omp_set_num_threads(4);
    std::printf("%d\n", omp_get_max_threads());
#pragma omp parallel num_threads(10)
    {
#pragma omp master
        std::printf("%d\n", omp_get_num_threads());
    }
    std::printf("%d\n", omp_get_max_threads());
#pragma omp parallel num_threads(3)
    {
#pragma omp master
        std::printf("%d\n", omp_get_max_threads());
    }
    std::printf("%d\n", omp_get_max_threads());
}

// Outside a region the current team is the main thread alone, whatever the
// default says.
void showTeamSizes() {
    omp_set_num_threads(4);
    std::printf(" the first %d\n", omp_get_num_threads());
#pragma omp parallel
    {
#pragma omp master
        std::printf("the thread1 %d\n", omp_get_num_threads());
    }
    std::printf("the main %d\n", omp_get_num_threads());
#pragma omp parallel num_threads(3)
    {
#pragma omp master
        std::printf("the thread2 %d\n", omp_get_num_threads());
    }
    std::printf("the main %d\n", omp_get_num_threads());
}
