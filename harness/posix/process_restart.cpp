#include "harness/process_restart.h"

#include <omp.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

std::vector<int> allowedProcessors() {
    std::vector<int> processors;
#if defined(__linux__)
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) != 0) return processors;
    for (int id = 0; id < CPU_SETSIZE; ++id)
        if (CPU_ISSET(id, &mask)) processors.push_back(id);
#endif
    return processors;
}

// /proc/self/exe is the file this process runs, whatever argv[0] and PATH say;
// exec keeps the process id, so a launcher or a shell waiting for it sees one
// process from start to end. Its target is started by name first: a tool that
// runs the program inside itself (valgrind) answers the name with the
// program's file, where exec of the link itself would start the tool's own
// executable. The link itself is the fallback for a file since removed.
std::string restartOwnExecutable(char** argv) {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0) {
        path[length] = '\0';
        execv(path, argv);
    }
    execv("/proc/self/exe", argv);
    return std::string("/proc/self/exe: ") + std::strerror(errno);
}

const char* defaultBindingUnavailableReason() {
#if defined(__linux__)
    return "";
#else
    return "this system gives no /proc/self/exe to start the program again";
#endif
}

bool setEnvironmentVariable(const char* name, const char* value) {
    return setenv(name, value, 1) == 0;
}

void letChildrenUseEveryProcessor() {
#if defined(__linux__)
    if (omp_get_proc_bind() == omp_proc_bind_false) return;
    cpu_set_t places;
    CPU_ZERO(&places);
    for (int place = 0; place < omp_get_num_places(); ++place) {
        std::vector<int> ids(static_cast<std::size_t>(omp_get_place_num_procs(place)));
        omp_get_place_proc_ids(place, ids.data());
        for (const int id : ids)
            if (id >= 0 && id < CPU_SETSIZE) CPU_SET(id, &places);
    }
    // Where it fails, the processes it starts keep this thread's processors: nothing else
    // depends on it.
    if (CPU_COUNT(&places) > 0) sched_setaffinity(0, sizeof places, &places);
#endif
}
