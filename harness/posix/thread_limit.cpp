#include "harness/thread_limit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <limits>
#include <string>

namespace {

// The whole number a /proc or /sys file holds; 0 when it holds none ("max").
long numberInFile(const std::string& file) {
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value > 0 ? value : 0;
}

void keepSmaller(ThreadLimit& limit, long nbThreads, const char* source) {
    if (nbThreads > 0 && (limit.nbThreads == 0 || nbThreads < limit.nbThreads)) {
        limit.nbThreads = nbThreads;
        limit.source = source;
    }
}

}  // namespace

// Every thread takes a process id and a task of the kernel, and its stack
// takes two memory mappings (the stack and its guard page).
ThreadLimit processThreadLimit() {
    ThreadLimit limit;
    keepSmaller(limit, numberInFile("/proc/sys/kernel/threads-max"), "kernel.threads-max");
    keepSmaller(limit, numberInFile("/proc/sys/kernel/pid_max"), "kernel.pid_max");
    keepSmaller(limit, numberInFile("/proc/sys/vm/max_map_count") / 2,
                "vm.max_map_count, two mappings a thread");
    // The pids.max of the process's cgroup counts its threads too: under the
    // unified hierarchy ("0::path") or the pids controller of version 1.
    std::ifstream cgroups("/proc/self/cgroup");
    for (std::string line; std::getline(cgroups, line);) {
        if (line.rfind("0::/", 0) == 0) {
            keepSmaller(limit, numberInFile("/sys/fs/cgroup" + line.substr(3) + "/pids.max"),
                        "pids.max of the process's cgroup");
        }
        const auto controller = line.find(":pids:/");
        if (controller != std::string::npos) {
            keepSmaller(
                limit,
                numberInFile("/sys/fs/cgroup/pids" + line.substr(controller + 6) + "/pids.max"),
                "pids.max of the process's cgroup");
        }
    }
    // Root is not held to its process limit.
    rlimit processes{};
    if (geteuid() != 0 && getrlimit(RLIMIT_NPROC, &processes) == 0 &&
        processes.rlim_cur != RLIM_INFINITY &&
        processes.rlim_cur < static_cast<rlim_t>(std::numeric_limits<long>::max())) {
        keepSmaller(limit, static_cast<long>(processes.rlim_cur), "ulimit -u");
    }
    return limit;
}
