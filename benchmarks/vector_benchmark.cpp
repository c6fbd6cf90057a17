/*
 * Puts the addition of two float vectors through the kernel sweep, one object serving both as the
 * kernel measured and as the writer of its cells. prepare() must come before any run: it allocates
 * the three vectors and draws the inputs, which the runs of that size then read unchanged. The
 * runs overwrite c alone, so serial and parallel results can be compared through clearResult() and
 * result(). release() frees the vectors once the size is done.
 */
#include <cstddef>
#include <limits>

#include "benchmarks/benchmarks.h"
#include "benchmarks/kernel.h"
#include "benchmarks/kernel_sweep.h"
#include "benchmarks/runtime_schedule_kernels.h"
#include "benchmarks/standard_random.h"
#include "benchmarks/sweep.h"
#include "benchmarks/vector_kernels.h"
#include "harness/aligned_floats.h"
#include "harness/result_files.h"

namespace {

class VectorAddition final : public Kernel, public CellWriter {
public:
    explicit VectorAddition(bool runtimeSchedule) : runtimeSchedule(runtimeSchedule) {}

    std::string name() const override { return "vector"; }
    std::string sizeWords() const override { return "elements"; }

    void prepare(int size) override {
        this->size = size;
        // Left uninitialised: the loop below writes every element once, where
        // zero-filling first would pass over all three vectors a second time.
        const auto length = static_cast<std::size_t>(size);
        a = allocateAlignedFloats(length);
        b = allocateAlignedFloats(length);
        c = allocateAlignedFloats(length);
        // a and b take the draws in turn, so the order of the two lines decides the inputs: a[3]
        // gets the seventh draw of this call, b[3] the eighth.
        for (int i = 0; i < size; ++i) {
            a[i] = static_cast<float>(nextRandom15()) / 32767.0f;
            b[i] = static_cast<float>(nextRandom15()) / 32767.0f;
            c[i] = 0.0f;
        }
    }

    void runSerial() override { addVectorsSerial(a.get(), b.get(), c.get(), size); }

    int runParallel(int nbThreads) override {
        return runtimeSchedule
                   ? addVectorsRuntimeSchedule(a.get(), b.get(), c.get(), size, nbThreads)
                   : addVectorsParallel(a.get(), b.get(), c.get(), size, nbThreads);
    }

    void release() override {
        a.reset();
        b.reset();
        c.reset();
    }

    // Every element is the same one addition whoever makes it: bit for bit.
    double tolerance() const override { return 0; }
    // An element the team left out stays NaN, and so does the sum.
    void clearResult() override {
        for (int i = 0; i < size; ++i) c[i] = std::numeric_limits<float>::quiet_NaN();
    }
    double result() const override {
        // Summed in index order on one thread: equal elements then give equal sums, as a tolerance
        // of 0 requires.
        double sum = 0;
        for (int i = 0; i < size; ++i) sum += c[i];
        return sum;
    }

    void finishCell(const Cell& cell) override {
        const CellFigures& figures = cell.figures;
        // The row takes the figures already narrowed to float; cell.medianTime, still in double,
        // stays out of it.
        appendVectorRow(vectorFileFormat.fileName, cell.nbThreads, cell.size, figures.executionTime,
                        figures.speedUp, figures.efficacity, figures.realEfficacity);
    }

private:
    int size = 0;
    bool runtimeSchedule = false;
    AlignedFloats a;
    AlignedFloats b;
    AlignedFloats c;
};

}  // namespace

bool runVectorBenchmark(const Study& study, const char* programName, StudyWatcher* watcher) {
    VectorAddition benchmark(study.runtimeSchedule);
    return runKernelSweep(benchmark, benchmark, study, programName, watcher);
}
