/*
 * Compares two records thread by thread, one function for the iterations dealt and one for the
 * places granted, and turns a gap's processor time into a number of busy threads.
 */
#include "harness/thread_placement.h"

bool sharesDiffer(const PlacementRecord& first, const PlacementRecord& second) {
    // Both vectors must be of one length before the loop below may index them with the same t.
    if (first.nbThreads != second.nbThreads || first.threads.size() != second.threads.size())
        return true;
    for (std::size_t t = 0; t < first.threads.size(); ++t) {
        const ThreadPlacement& a = first.threads[t];
        const ThreadPlacement& b = second.threads[t];
        if (a.nbIterations != b.nbIterations || a.nbRanges != b.nbRanges ||
            a.firstIteration != b.firstIteration)
            return true;
    }
    return false;
}

bool placesDiffer(const PlacementRecord& first, const PlacementRecord& second) {
    if (first.nbThreads != second.nbThreads || first.threads.size() != second.threads.size())
        return true;
    for (std::size_t t = 0; t < first.threads.size(); ++t) {
        const ThreadPlacement& a = first.threads[t];
        const ThreadPlacement& b = second.threads[t];
        if (a.place != b.place || a.allowedProcessors != b.allowedProcessors) return true;
    }
    return false;
}

double busyWaitingThreads(const WaitRecord& record) {
    // Also keeps a gap of zero out of the division; 3 s of processor time over 1.5 s idle gives 2.
    if (record.cpuSeconds < 0 || record.idleSeconds <= 0) return -1;
    return record.cpuSeconds / record.idleSeconds;
}
