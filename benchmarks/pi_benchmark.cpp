#include <cstdio>
#include <map>
#include <utility>

#include "benchmarks/benchmarks.h"
#include "benchmarks/keep_observable.h"
#include "benchmarks/pi_kernels.h"
#include "benchmarks/run_recorder.h"
#include "benchmarks/sweep.h"
#include "harness/console_output.h"
#include "harness/result_files.h"
#include "harness/stopwatch.h"

namespace {

class PiIntegration {
public:
    explicit PiIntegration(StudyWatcher* watcher) : watcher(watcher) {}

    void prepare(int nbPas) {
        this->nbPas = nbPas;
        step = 1.0 / nbPas;
    }

    void resetRun() { som = 0.0; }
    void beginCell() {
        sumOfEstimates = 0.0;
        nbEstimates = 0;
    }

    void runSerial() {
        sumPiTermsSerial(nbPas, step, som);
        double serialEstimate = step * som;
        // Nothing reports the serial estimate; without this the optimiser may
        // drop the loop that produces it.
        keepObservable(serialEstimate);
    }

    int runParallel(int nbThreads) {
        const int grantedThreads = sumPiTermsParallel(nbPas, step, nbThreads, som);
        sumOfEstimates += step * som;
        ++nbEstimates;
        return grantedThreads;
    }

    void finishCell(const Cell& cell) {
        // A cell finished again for a new serial median keeps the estimate of
        // its own runs.
        const std::pair<int, int> key{cell.size, cell.nbThreads};
        if (cell.runsTaken) meanEstimates[key] = sumOfEstimates / nbEstimates;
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

    void release() {}

private:
    StudyWatcher* watcher;
    int nbPas = 0;
    double step = 0.0;
    double som = 0.0;
    double sumOfEstimates = 0.0;
    int nbEstimates = 0;
    std::map<std::pair<int, int>, double> meanEstimates;
};

}  // namespace

bool runPiBenchmark(const Study& study, const char* programName, StudyWatcher* watcher) {
    Stopwatch timer;
    PiIntegration benchmark(watcher);
    RunRecorder recorder("pi", programName, watcher);
    return runSweep(benchmark, timer, recorder, study);
}
