/*
 * Turns placement and wait records into comma-separated rows at the end of a named file. Each
 * append function opens the file, writes and closes it again, so calls share no open file.
 */
#include "harness/placement_files.h"

#include <string>

#include "harness/line_writer.h"

std::string processorList(const std::vector<int>& processors) {
    std::string list;
    for (const int processor : processors)
        list += (list.empty() ? "" : " ") + std::to_string(processor);
    return list;
}

void appendPlacementRows(const char* fileName, const char* benchmark, int size, int nbThreads,
                         const PlacementRecord& record) {
    LineWriter out(fileName, "a");
    for (const ThreadPlacement& thread : record.threads) {
        // Both processor lists are joined by spaces, so {0, 1, 3} stays one column, "0 1 3", and
        // an empty list leaves its column empty.
        out.print("%s,%d,%d,%d,%d,%lld,%d,%lld,%d,%s,%s\n", benchmark, size, nbThreads,
                  record.nbThreads, thread.thread, thread.nbIterations, thread.nbRanges,
                  thread.firstIteration, thread.place, processorList(thread.processors).c_str(),
                  processorList(thread.allowedProcessors).c_str());
    }
    out.close();
}

void appendWaitRow(const char* fileName, int nbThreads, const WaitRecord& record) {
    LineWriter out(fileName, "a");
    out.print("%d,%d,%.9g,%.9g\n", nbThreads, record.nbThreads, record.idleSeconds,
              record.cpuSeconds);
    out.close();
}
