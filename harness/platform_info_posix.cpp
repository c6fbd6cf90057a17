#include <dlfcn.h>
#include <omp.h>
#include <unistd.h>

#include <cstring>

#include "harness/platform_info.h"

extern char** environ;

std::vector<std::string> environmentVariables() {
    std::vector<std::string> variables;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
        variables.emplace_back(*entry);
    return variables;
}

// Which shared object answers omp_get_num_threads tells libgomp from libomp
// (or from a copy linked in statically).
std::string openmpRuntimeName() {
    Dl_info info{};
    const auto symbol = reinterpret_cast<void*>(&omp_get_num_threads);
    if (dladdr(symbol, &info) == 0 || info.dli_fname == nullptr) return "unknown";
    const char* path = info.dli_fname;
    const char* base = std::strrchr(path, '/');
    return base != nullptr ? base + 1 : path;
}
