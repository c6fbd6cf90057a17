#include <cstdio>
#include <map>
#include <utility>

#include "benchmarks/keep_observable.h"
#include "benchmarks/pi_kernels.h"
#include "benchmarks/pi_terms.h"
#include "benchmarks/rank_block.h"
#include "harness/console_output.h"
#include "harness/rank_result_files.h"
#include "harness/stopwatch.h"
#include "mpi/rank_benchmarks.h"
#include "mpi/rank_recorder.h"
#include "mpi/rank_sweep.h"

namespace {

class RankPiIntegration {
public:
    RankPiIntegration(const RankWorld& world, StudyWatcher* watcher)
        : world(world), watcher(watcher) {}

    // The ranks share the loop's blocks of steps, so that each rank's part is
    // summed exactly as the single-process loop sums it.
    void prepare(int nbPas) {
        this->nbPas = nbPas;
        step = 1.0 / nbPas;
        blocks = rankBlock(piBlockCount(nbPas), world.rank(), world.nbRanks());
    }

    void runSerial() {
        double som = 0.0;
        sumPiTermsSerial(nbPas, step, som);
        double serialEstimate = step * som;
        // Nothing reports the serial estimate; without this the optimiser may
        // drop the loop that produces it.
        keepObservable(serialEstimate);
    }

    int runBlock(int nbThreads) {
        partialSum = 0.0;
        return sumPiTermsOfBlocksParallel(blocks.begin, blocks.end, nbPas, step, nbThreads,
                                          partialSum);
    }

    void combine() { som = world.sumAtRoot(partialSum); }
    void afterRun() {
        sumOfEstimates += step * som;
        ++nbEstimates;
    }
    // A measurement that settles takes more runs than the study's first ones:
    // the mean is over the runs taken.
    void beginCell() {
        sumOfEstimates = 0.0;
        nbEstimates = 0;
    }
    void check() {}

    void finishCell(const RankCell& cell) {
        // A cell finished again for a new serial median keeps the estimate of
        // its own runs.
        const std::pair<int, int> key{cell.size, cell.nbThreads};
        if (cell.runsTaken) meanEstimates[key] = sumOfEstimates / nbEstimates;
        const double meanEstimate = meanEstimates[key];
        appendMpiPiRow(mpiPiFileFormat.fileName, cell.nbRanks, cell.nbThreads, cell.size,
                       cell.executionTime, cell.speedUp, cell.efficacity, meanEstimate);
        if (watcher != nullptr) watcher->beforeConsoleLine();
        std::printf("Ranks=%d Threads=%d Pas=%d CPUtime=%lf PI=%Lf\n", cell.nbRanks, cell.nbThreads,
                    cell.size, cell.medianTime, static_cast<long double>(meanEstimate));
        flushConsole();
    }

    void release() {}

private:
    const RankWorld& world;
    StudyWatcher* watcher;
    int nbPas = 0;
    double step = 0.0;
    RankBlock blocks{0, 0};
    double partialSum = 0.0;
    double som = 0.0;  // on the root, the sum over every rank's blocks
    double sumOfEstimates = 0.0;
    int nbEstimates = 0;
    std::map<std::pair<int, int>, double> meanEstimates;  // by (size, team size), on the root
};

}  // namespace

void runRankPiBenchmark(const RankWorld& world, const Study& study, const char* programName,
                        StudyWatcher* watcher) {
    Stopwatch timer;
    RankPiIntegration benchmark(world, watcher);
    RankRecorder recorder("pi", world.nbRanks(), programName, watcher);
    runRankSweep(world, benchmark, timer, recorder, study);
}
