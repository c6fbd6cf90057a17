#include "demos/team_limit.h"

#include <omp.h>

#include "harness/thread_limit.h"

std::string impossibleDefaultTeam() {
    const int nbThreads = omp_get_max_threads();
    const ThreadLimit limit = processThreadLimit();
    if (limit.nbThreads == 0 || nbThreads <= limit.nbThreads) return "";
    return "OMP_NUM_THREADS asks for a default team of " + std::to_string(nbThreads) +
           " threads, more than this system lets a process have: at most " +
           std::to_string(limit.nbThreads) + " (" + limit.source + ")";
}
