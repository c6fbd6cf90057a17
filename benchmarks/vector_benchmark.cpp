#include <cstdlib>
#include <vector>

#include "benchmarks/benchmarks.h"
#include "benchmarks/run_recorder.h"
#include "benchmarks/sweep.h"
#include "benchmarks/vector_kernels.h"
#include "harness/result_files.h"
#include "harness/stopwatch.h"

namespace {

// The generator's next value in 0..32767. RAND_MAX + 1 is a multiple of 32768
// wherever RAND_MAX is 2^15 - 1 or 2^31 - 1, so the remainder stays uniform.
int nextRandom15() { return std::rand() % 32768; }

class VectorAddition {
public:
    void prepare(int size) {
        this->size = size;
        a.resize(size);
        b.resize(size);
        c.resize(size);
        for (int i = 0; i < size; ++i) {
            a[i] = static_cast<float>(nextRandom15()) / 32767.0f;
            b[i] = static_cast<float>(nextRandom15()) / 32767.0f;
            c[i] = 0.0f;
        }
    }

    void resetRun() {}
    void beginCell() {}

    void runSerial() { addVectorsSerial(a.data(), b.data(), c.data(), size); }

    int runParallel(int nbThreads) {
        return addVectorsParallel(a.data(), b.data(), c.data(), size, nbThreads);
    }

    void finishCell(const Cell& cell) {
        const CellFigures& figures = cell.figures;
        appendVectorRow(vectorFileName, cell.nbThreads, cell.size, figures.executionTime,
                        figures.speedUp, figures.efficacity, figures.realEfficacity);
    }

    void release() {
        a = {};
        b = {};
        c = {};
    }

private:
    int size = 0;
    std::vector<float> a;
    std::vector<float> b;
    std::vector<float> c;
};

}  // namespace

bool runVectorBenchmark(const Study& study, const char* programName, StudyWatcher* watcher) {
    Stopwatch timer;
    VectorAddition benchmark;
    RunRecorder recorder("vector", programName, watcher);
    return runSweep(benchmark, timer, recorder, study);
}
