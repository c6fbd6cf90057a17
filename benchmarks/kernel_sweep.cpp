#include "benchmarks/kernel_sweep.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <utility>

#include "benchmarks/run_recorder.h"
#include "harness/kernel_name.h"
#include "harness/printable_text.h"
#include "harness/result_files.h"
#include "harness/stopwatch.h"
#include "harness/text_format.h"

namespace {

bool agrees(double parallel, double serial, double tolerance) {
    // Written so that a NaN on either side disagrees.
    return std::fabs(parallel - serial) <= tolerance * std::fabs(serial);
}

// Where the sweep is, for the terminate handler: an exception that leaves a
// parallel region ends the process inside the runtime, past every catch of
// the sweep's. Written by the sweep's thread between the kernel's calls,
// read only once the process is ending.
struct CellUnderWay {
    const char* programName = nullptr;
    const std::string* kernelName = nullptr;
    int size = 0;
    int nbThreads = 0;  // 0: the serial form
};
CellUnderWay cellUnderWay;
std::atomic_flag ending = ATOMIC_FLAG_INIT;

std::string cellWords(int size, int nbThreads) {
    return "at size " + std::to_string(size) +
           (nbThreads == 0 ? std::string(" in its serial form")
                           : " with a team of " + std::to_string(nbThreads));
}

[[noreturn]] void nameTheCellAndEnd() {
    const std::exception_ptr thrown = std::current_exception();
    if (!thrown || cellUnderWay.kernelName == nullptr) std::abort();
    // Two threads of a team may both throw: one says it, the other waits for
    // the end.
    if (ending.test_and_set()) {
        for (;;) std::this_thread::yield();
    }
    std::string what = "an exception that is no std::exception";
    try {
        std::rethrow_exception(thrown);
    } catch (const std::exception& error) {
        what = error.what();
    } catch (...) {
    }
    std::fprintf(stderr, "%s: %s: an exception left a parallel region %s: %s\n",
                 cellUnderWay.programName, cellUnderWay.kernelName->c_str(),
                 cellWords(cellUnderWay.size, cellUnderWay.nbThreads).c_str(),
                 escapedControls(what).c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

// Installs the handler for the length of one sweep, and puts back the one it found.
class TerminateHandlerScope {
public:
    TerminateHandlerScope(const char* programName, const std::string& kernelName)
        : previous(std::set_terminate(nameTheCellAndEnd)) {
        cellUnderWay = CellUnderWay{programName, &kernelName, 0, 0};
    }
    ~TerminateHandlerScope() {
        cellUnderWay = CellUnderWay{};
        std::set_terminate(previous);
    }
    TerminateHandlerScope(const TerminateHandlerScope&) = delete;
    TerminateHandlerScope& operator=(const TerminateHandlerScope&) = delete;

private:
    std::terminate_handler previous;
};

// The sweep's view of a kernel: the kernel's own calls, with its check run
// where the sweep leaves room for untimed work. A call that throws is named
// with the cell it was in; a try costs a call nothing until it throws.
class KernelBenchmark {
public:
    KernelBenchmark(Kernel& kernel, CellWriter& writer, const std::string& name)
        : kernel(kernel), writer(writer), name(name) {
        try {
            tolerance = kernel.tolerance();
        } catch (const std::exception& error) {
            throw KernelFailure(name + ": tolerance() threw: " + escapedControls(error.what()));
        }
        const std::string problem = toleranceProblem(tolerance);
        if (!problem.empty())
            throw KernelFailure(name + ": its tolerance() is " + printed("%g", tolerance) + ": " +
                                problem + ": not measured");
        checked = tolerance != Kernel::noResultCheck;
    }

    void prepare(int size) {
        this->size = size;
        cellUnderWay.size = size;
        cellUnderWay.nbThreads = 0;
        guarded("prepare()", [&] { kernel.prepare(size); });
        if (!checked) return;
        serialResult = guarded("the check of its serial form", [&] {
            kernel.clearResult();
            kernel.resetRun();
            kernel.runSerial();
            return kernel.result();
        });
    }

    void resetRun() {
        guarded("resetRun()", [&] { kernel.resetRun(); });
    }

    void beginCell(int nbThreads) {
        cellUnderWay.nbThreads = nbThreads;
        if (checked) {
            const double parallelResult = guarded("the check of its parallel form", [&] {
                kernel.clearResult();
                kernel.resetRun();
                kernel.runParallel(nbThreads);
                return kernel.result();
            });
            if (!agrees(parallelResult, serialResult, tolerance)) {
                throw WrongResult(name + ": wrong result at size " + std::to_string(size) +
                                  " with a team of " + std::to_string(nbThreads) +
                                  ": the parallel form gives " + printed("%.17g", parallelResult) +
                                  ", the serial form " + printed("%.17g", serialResult) +
                                  ", further apart than its tolerance of " +
                                  printed("%g", tolerance) + " (relative): not timed");
            }
            // Again, so that the timed runs find the data where the sweep's
            // untimed run left it, in the team's caches, and not where the
            // check's reading moved it.
            guarded("runParallel()", [&] {
                kernel.resetRun();
                kernel.runParallel(nbThreads);
            });
        }
        writer.beginCell(nbThreads);
    }

    // The one store in the timed interval: the team for the terminate
    // handler, a few cycles against the clock reads that bound it.
    void runSerial() {
        cellUnderWay.nbThreads = 0;
        guarded("runSerial()", [&] { kernel.runSerial(); });
    }
    int runParallel(int nbThreads) {
        cellUnderWay.nbThreads = nbThreads;
        return guarded("runParallel()", [&] { return kernel.runParallel(nbThreads); });
    }
    void finishCell(const Cell& cell) { writer.finishCell(cell); }
    void release() {
        guarded("release()", [&] { kernel.release(); });
    }

private:
    // Running out of memory keeps its own report; anything else the kernel
    // throws ends the study with the kernel's name and the cell.
    template <typename Call>
    auto guarded(const char* call, Call&& work) -> decltype(work()) {
        try {
            return work();
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& error) {
            throw KernelFailure(name + ": " + call + " threw " +
                                cellWords(size, cellUnderWay.nbThreads) + ": " +
                                escapedControls(error.what()));
        } catch (...) {
            throw KernelFailure(name + ": " + call + " threw " +
                                cellWords(size, cellUnderWay.nbThreads) +
                                ": an exception that is no std::exception");
        }
    }

    Kernel& kernel;
    CellWriter& writer;
    const std::string& name;
    double tolerance = Kernel::noResultCheck;
    bool checked = false;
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
    const TerminateHandlerScope handler(programName, name);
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
