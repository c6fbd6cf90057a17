#include "benchmarks/kernel_sweep.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "benchmarks/run_recorder.h"
#include "harness/kernel_name.h"
#include "harness/result_files.h"
#include "harness/stopwatch.h"
#include "harness/text_format.h"

namespace {

bool agrees(double parallel, double serial, double tolerance) {
    // Written so that a NaN on either side disagrees.
    return std::fabs(parallel - serial) <= tolerance * std::fabs(serial);
}

// The sweep's view of a kernel: the kernel's own calls, with its check run
// where the sweep leaves room for untimed work.
class KernelBenchmark {
public:
    KernelBenchmark(Kernel& kernel, CellWriter& writer, const std::string& name)
        : kernel(kernel), writer(writer), name(name), checked(kernel.tolerance() >= 0) {}

    void prepare(int size) {
        this->size = size;
        kernel.prepare(size);
        if (!checked) return;
        kernel.clearResult();
        kernel.resetRun();
        kernel.runSerial();
        serialResult = kernel.result();
    }

    void resetRun() { kernel.resetRun(); }

    void beginCell(int nbThreads) {
        if (checked) {
            kernel.clearResult();
            kernel.resetRun();
            kernel.runParallel(nbThreads);
            const double parallelResult = kernel.result();
            if (!agrees(parallelResult, serialResult, kernel.tolerance())) {
                throw WrongResult(name + ": wrong result at size " + std::to_string(size) +
                                  " with a team of " + std::to_string(nbThreads) +
                                  ": the parallel form gives " + printed("%.17g", parallelResult) +
                                  ", the serial form " + printed("%.17g", serialResult) +
                                  ", further apart than its tolerance of " +
                                  printed("%g", kernel.tolerance()) + " (relative): not timed");
            }
            // Again, so that the timed runs find the data where the sweep's
            // untimed run left it, in the team's caches, and not where the
            // check's reading moved it.
            kernel.resetRun();
            kernel.runParallel(nbThreads);
        }
        writer.beginCell(nbThreads);
    }

    void runSerial() { kernel.runSerial(); }
    int runParallel(int nbThreads) { return kernel.runParallel(nbThreads); }
    void finishCell(const Cell& cell) { writer.finishCell(cell); }
    void release() { kernel.release(); }

private:
    Kernel& kernel;
    CellWriter& writer;
    const std::string& name;
    const bool checked;
    int size = 0;
    double serialResult = 0;
};

// The vector file's layout, under the kernel's own name.
class VectorLayoutWriter : public CellWriter {
public:
    explicit VectorLayoutWriter(std::string fileName) : fileName(std::move(fileName)) {}

    void finishCell(const Cell& cell) override {
        const CellFigures& figures = cell.figures;
        appendVectorRow(fileName.c_str(), cell.nbThreads, cell.size, figures.executionTime,
                        figures.speedUp, figures.efficacity, figures.realEfficacity);
    }

private:
    std::string fileName;
};

}  // namespace

bool runKernelSweep(Kernel& kernel, CellWriter& writer, const Study& study, const char* programName,
                    StudyWatcher* watcher) {
    const std::string name = kernel.name();
    Stopwatch timer;
    KernelBenchmark benchmark(kernel, writer, name);
    RunRecorder recorder(name.c_str(), programName, watcher);
    return runSweep(benchmark, timer, recorder, study);
}

bool runKernelBenchmark(const RegisteredKernel& registered, const Study& study,
                        const char* programName, StudyWatcher* watcher) {
    const std::unique_ptr<Kernel> kernel = registered.make();
    VectorLayoutWriter writer(kernelFileName(registered.name));
    return runKernelSweep(*kernel, writer, study, programName, watcher);
}
