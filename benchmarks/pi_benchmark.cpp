#include <cstdio>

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
    explicit PiIntegration(int nbRuns) : nbRuns(nbRuns) {}

    void prepare(int nbPas) {
        this->nbPas = nbPas;
        step = 1.0 / nbPas;
    }

    void resetRun() { som = 0.0; }
    void beginCell() { sumOfEstimates = 0.0; }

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
        return grantedThreads;
    }

    void finishCell(const Cell& cell) {
        const double meanEstimate = sumOfEstimates / nbRuns;
        const CellFigures& figures = cell.figures;
        appendPiRow(piFileName, cell.nbThreads, cell.size, figures.executionTime, figures.speedUp,
                    figures.efficacity, figures.realEfficacity, meanEstimate);
        std::printf("Pas=%d", cell.size);
        std::printf(" CPUtime=%lf", cell.medianTime);
        std::printf(" PI=%Lf\n", static_cast<long double>(meanEstimate));
        flushConsole();
    }

    void release() {}

private:
    int nbRuns;
    int nbPas = 0;
    double step = 0.0;
    double som = 0.0;
    double sumOfEstimates = 0.0;
};

}  // namespace

void runPiBenchmark(const Study& study, const char* programName) {
    Stopwatch timer;
    PiIntegration benchmark(study.nbRuns);
    RunRecorder recorder("pi", programName);
    runSweep(benchmark, timer, recorder, study);
}
