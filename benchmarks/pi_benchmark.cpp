#include <cstdio>
#include <map>
#include <utility>

#include "benchmarks/benchmarks.h"
#include "benchmarks/keep_observable.h"
#include "benchmarks/kernel.h"
#include "benchmarks/kernel_sweep.h"
#include "benchmarks/pi_kernels.h"
#include "benchmarks/runtime_schedule_kernels.h"
#include "benchmarks/sweep.h"
#include "harness/console_output.h"
#include "harness/result_files.h"

namespace {

// Pi's rows carry the mean estimate of each cell's timed runs, and each goes
// to the console as well: it writes its own cells.
class PiIntegration final : public Kernel, public CellWriter {
public:
    PiIntegration(StudyWatcher* watcher, bool runtimeSchedule)
        : watcher(watcher), runtimeSchedule(runtimeSchedule) {}

    std::string name() const override { return "pi"; }
    std::string sizeWords() const override { return "steps"; }

    void prepare(int nbPas) override {
        this->nbPas = nbPas;
        step = 1.0 / nbPas;
    }

    void resetRun() override { som = 0.0; }

    void runSerial() override {
        sumPiTermsSerial(nbPas, step, som);
        double serialEstimate = step * som;
        // Nothing reports the serial estimate; without this the optimiser may
        // drop the loop that produces it.
        keepObservable(serialEstimate);
    }

    int runParallel(int nbThreads) override {
        const int grantedThreads = runtimeSchedule
                                       ? sumPiTermsRuntimeSchedule(nbPas, step, nbThreads, som)
                                       : sumPiTermsParallel(nbPas, step, nbThreads, som);
        Estimates& estimates = teamEstimates[nbThreads];
        estimates.sum += step * som;
        ++estimates.count;
        return grantedThreads;
    }

    // The team adds its partial sums in another order than the serial loop:
    // they agree to a few units in the last place, far inside this.
    double tolerance() const override { return 1e-12; }
    double result() const override { return step * som; }

    // The teams of a size may take their runs in turn: each keeps its own.
    void beginCell(int nbThreads) override { teamEstimates[nbThreads] = Estimates{}; }

    void finishCell(const Cell& cell) override {
        // A cell finished again for a new serial median keeps the estimate of
        // its own runs.
        const std::pair<int, int> key{cell.size, cell.nbThreads};
        if (cell.runsTaken) {
            const Estimates& estimates = teamEstimates[cell.nbThreads];
            meanEstimates[key] = estimates.sum / estimates.count;
        }
        const double meanEstimate = meanEstimates[key];
        const CellFigures& figures = cell.figures;
        appendPiRow(piFileFormat.fileName, cell.nbThreads, cell.size, figures.executionTime,
                    figures.speedUp, figures.efficacity, figures.realEfficacity, meanEstimate);
        if (watcher != nullptr) watcher->beforeConsoleLine();
        std::printf("Pas=%d", cell.size);
        std::printf(" CPUtime=%lf", cell.medianTime);
        std::printf(" PI=%Lf\n", static_cast<long double>(meanEstimate));
        flushConsole();
    }

private:
    StudyWatcher* watcher;
    bool runtimeSchedule;
    int nbPas = 0;
    double step = 0.0;
    double som = 0.0;
    struct Estimates {
        double sum = 0.0;
        int count = 0;
    };
    std::map<int, Estimates> teamEstimates;
    std::map<std::pair<int, int>, double> meanEstimates;
};

}  // namespace

bool runPiBenchmark(const Study& study, const char* programName, StudyWatcher* watcher) {
    PiIntegration benchmark(watcher, study.runtimeSchedule);
    return runKernelSweep(benchmark, benchmark, study, programName, watcher);
}
