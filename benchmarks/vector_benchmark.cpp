#include <cstddef>

#include "benchmarks/benchmarks.h"
#include "benchmarks/run_recorder.h"
#include "benchmarks/standard_random.h"
#include "benchmarks/sweep.h"
#include "benchmarks/vector_kernels.h"
#include "harness/aligned_floats.h"
#include "harness/result_files.h"
#include "harness/stopwatch.h"

namespace {

class VectorAddition {
public:
    void prepare(int size) {
        this->size = size;
        // Left uninitialised: the loop below writes every element once, where
        // zero-filling first would pass over all three vectors a second time.
        const auto length = static_cast<std::size_t>(size);
        a = allocateAlignedFloats(length);
        b = allocateAlignedFloats(length);
        c = allocateAlignedFloats(length);
        for (int i = 0; i < size; ++i) {
            a[i] = static_cast<float>(nextRandom15()) / 32767.0f;
            b[i] = static_cast<float>(nextRandom15()) / 32767.0f;
            c[i] = 0.0f;
        }
    }

    void resetRun() {}
    void beginCell() {}

    void runSerial() { addVectorsSerial(a.get(), b.get(), c.get(), size); }

    int runParallel(int nbThreads) {
        return addVectorsParallel(a.get(), b.get(), c.get(), size, nbThreads);
    }

    void finishCell(const Cell& cell) {
        const CellFigures& figures = cell.figures;
        appendVectorRow(vectorFileFormat.fileName, cell.nbThreads, cell.size, figures.executionTime,
                        figures.speedUp, figures.efficacity, figures.realEfficacity);
    }

    void release() {
        a.reset();
        b.reset();
        c.reset();
    }

private:
    int size = 0;
    AlignedFloats a;
    AlignedFloats b;
    AlignedFloats c;
};

}  // namespace

bool runVectorBenchmark(const Study& study, const char* programName, StudyWatcher* watcher) {
    Stopwatch timer;
    VectorAddition benchmark;
    RunRecorder recorder("vector", programName, watcher);
    return runSweep(benchmark, timer, recorder, study);
}
