/*
 * Finds the smallest of physical memory and the soft address-space and data-segment limits, and
 * remembers which one set it. Zero bytes stands for no limit known, so a figure the system does
 * not give leaves the result as it was.
 */
#include "harness/memory_limit.h"

#include <sys/resource.h>
#include <unistd.h>

namespace {

void lowerTo(MemoryLimit& limit, std::uint64_t nbBytes, const char* source) {
    if (nbBytes == 0) return;
    // On a tie the earlier source stays: physical memory is named before an equal ulimit.
    if (limit.nbBytes == 0 || nbBytes < limit.nbBytes) limit = MemoryLimit{nbBytes, source};
}

void lowerToResourceLimit(MemoryLimit& limit, int resource, const char* source) {
    rlimit value{};
    if (getrlimit(resource, &value) != 0 || value.rlim_cur == RLIM_INFINITY) return;
    lowerTo(limit, static_cast<std::uint64_t>(value.rlim_cur), source);
}

}  // namespace

MemoryLimit processMemoryLimit() {
    MemoryLimit limit;
    const long nbPages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (nbPages > 0 && pageSize > 0)
        lowerTo(limit, static_cast<std::uint64_t>(nbPages) * static_cast<std::uint64_t>(pageSize),
                "physical memory");
    lowerToResourceLimit(limit, RLIMIT_AS, "ulimit -v, RLIMIT_AS");
    lowerToResourceLimit(limit, RLIMIT_DATA, "ulimit -d, RLIMIT_DATA");
    return limit;
}
