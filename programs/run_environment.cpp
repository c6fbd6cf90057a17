#include "programs/run_environment.h"

#include <omp.h>

#include <string>

#include "benchmarks/sweep.h"
#include "harness/platform_info.h"
#include "programs/build_info.h"

namespace {

std::string compilerName() {
#if defined(__clang__)
    return std::string("Clang ") + __clang_version__;
#elif defined(__GNUC__)
    return std::string("GCC ") + __VERSION__;
#else
    return "unknown compiler";
#endif
}

}  // namespace

const char* openmpVersionName(int openmpDate) {
    struct Release {
        int date;
        const char* name;
    };
    static const Release releases[] = {
        {199810, "1.0"}, {200203, "2.0"}, {200505, "2.5"}, {200805, "3.0"},
        {201107, "3.1"}, {201307, "4.0"}, {201511, "4.5"}, {201811, "5.0"},
        {202011, "5.1"}, {202111, "5.2"}, {202411, "6.0"},
    };
    for (const Release& release : releases)
        if (release.date == openmpDate) return release.name;
    return "";
}

void describeEnvironment(std::FILE* out) {
    const int processors = omp_get_num_procs();
    std::fprintf(out, "omp-speedup environment:\n");
    std::fprintf(out, "  processors available: %d\n", processors);
    std::fprintf(out, "  OpenMP: %s (_OPENMP %d), runtime %s\n", openmpVersionName(_OPENMP),
                 _OPENMP, openmpRuntimeName().c_str());

    bool procBindSet = false;
    int nbOmpVariables = 0;
    for (const std::string& variable : environmentVariables()) {
        if (variable.compare(0, 4, "OMP_") != 0) continue;
        std::fprintf(out, "  %s\n", variable.c_str());
        ++nbOmpVariables;
        if (variable.compare(0, 14, "OMP_PROC_BIND=") == 0) procBindSet = true;
    }
    if (nbOmpVariables == 0) std::fprintf(out, "  no OMP_* variables set\n");

    std::fprintf(out, "  compiler: %s\n", compilerName().c_str());
    std::fprintf(out, "  build: %s, flags: %s\n", buildType, buildFlags);

    const int largestTeam = maxThreads - 1;
    if (largestTeam > processors) {
        const int firstOversubscribed =
            processors + 1 > firstTeamSize ? processors + 1 : firstTeamSize;
        std::fprintf(out,
                     "  note: teams of %d to %d threads outnumber the %d processors "
                     "(oversubscribed): their speed-ups cannot reach the team size\n",
                     firstOversubscribed, largestTeam, processors);
    }
    if (!procBindSet) {
        std::fprintf(out,
                     "  hint: OMP_PROC_BIND is not set; OMP_PROC_BIND=true keeps each thread on "
                     "its processor and steadies short regions\n");
    }
}
