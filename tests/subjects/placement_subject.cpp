// The vector loop under the runtime's settings of its environment, its
// placement record printed one thread a line:
//   thread=T iterations=N ranges=R first=F place=P allowed=0,1 processors=0
// (an empty list where the system does not say). With --wait SECONDS, the
// record of a team of two waiting that long instead:
//   threads=2 idle=0.200113 cpu=0.198771
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchmarks/placement_record.h"
#include "benchmarks/wait_record.h"

namespace {

std::string listOf(const std::vector<int>& values) {
    std::string list;
    for (const int value : values) list += (list.empty() ? "" : ",") + std::to_string(value);
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--wait") {
        const WaitRecord record = recordTeamWait(2, std::atof(argv[2]));
        std::printf("threads=%d idle=%f cpu=%f\n", record.nbThreads, record.idleSeconds,
                    record.cpuSeconds);
        return 0;
    }
    const int size = 100000;
    std::vector<float> a(size, 1.0f), b(size, 2.0f), c(size, 0.0f);
    const PlacementRecord record = recordVectorPlacement(a.data(), b.data(), c.data(), size, 2);
    for (const ThreadPlacement& thread : record.threads)
        std::printf(
            "thread=%d iterations=%lld ranges=%d first=%lld place=%d allowed=%s "
            "processors=%s\n",
            thread.thread, thread.nbIterations, thread.nbRanges, thread.firstIteration,
            thread.place, listOf(thread.allowedProcessors).c_str(),
            listOf(thread.processors).c_str());
    return c[size - 1] == 3.0f ? 0 : 1;
}
