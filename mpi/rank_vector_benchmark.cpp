#include <cstddef>
#include <limits>
#include <string>

#include "benchmarks/rank_block.h"
#include "benchmarks/vector_inputs.h"
#include "benchmarks/vector_kernels.h"
#include "harness/aligned_floats.h"
#include "harness/rank_result_files.h"
#include "harness/stopwatch.h"
#include "mpi/rank_benchmarks.h"
#include "mpi/rank_recorder.h"
#include "mpi/rank_sweep.h"

namespace {

class RankVectorAddition {
public:
    explicit RankVectorAddition(const RankWorld& world) : world(world) {}

    // The root holds the whole vectors, for the serial baseline, and its block
    // is their start; any other rank holds its block only. Every rank draws
    // the same sequence, so a block holds the values the whole vectors hold
    // there.
    void prepare(int size) {
        this->size = size;
        block = rankBlock(size, world.rank(), world.nbRanks());
        firstHeld = world.isRoot() ? 0 : block.begin;
        const int nbHeld = world.isRoot() ? size : block.length();
        const auto length = static_cast<std::size_t>(nbHeld);
        a = allocateAlignedFloats(length);
        b = allocateAlignedFloats(length);
        c = allocateAlignedFloats(length);
        fillVectorInputs(a.get(), b.get(), firstHeld, nbHeld);
        for (int i = 0; i < nbHeld; ++i) c[i] = 0.0f;
    }

    void runSerial() { addVectorsSerial(a.get(), b.get(), c.get(), size); }

    int runBlock(int nbThreads) {
        const int start = block.begin - firstHeld;
        return addVectorsParallel(a.get() + start, b.get() + start, c.get() + start, block.length(),
                                  nbThreads);
    }

    void combine() {}
    void afterRun() {}

    // A quiet NaN in every element of the block: a team that skipped any
    // part of it leaves the check something to find.
    void beginCell() {
        const int start = block.begin - firstHeld;
        for (int i = 0; i < block.length(); ++i)
            c[start + i] = std::numeric_limits<float>::quiet_NaN();
    }

    // Every element of every rank's block against a serial sum of the same
    // two floats.
    void check() {
        const int start = block.begin - firstHeld;
        int nbWrong = 0;
        int firstWrong = -1;
        for (int i = start; i < start + block.length(); ++i) {
            const float expected = b[i] + a[i];
            if (!(c[i] == expected)) {
                if (nbWrong++ == 0) firstWrong = firstHeld + i;
            }
        }
        const int nbRanksWrong = world.countEverywhere(nbWrong > 0);
        if (nbRanksWrong == 0) return;
        std::string message = "the vector sum differs from the serial sum on " +
                              std::to_string(nbRanksWrong) + " rank(s) at size " +
                              std::to_string(size);
        if (nbWrong > 0) {
            message += "; rank " + std::to_string(world.rank()) + ": " + std::to_string(nbWrong) +
                       " element(s), the first at index " + std::to_string(firstWrong);
        }
        throw WrongResultError(message, nbWrong > 0);
    }

    void finishCell(const RankCell& cell) {
        appendMpiVectorRow(mpiVectorFileFormat.fileName, cell.nbRanks, cell.nbThreads, cell.size,
                           cell.executionTime, cell.speedUp, cell.efficacity);
    }

    void release() {
        a.reset();
        b.reset();
        c.reset();
    }

private:
    const RankWorld& world;
    int size = 0;
    RankBlock block{0, 0};
    int firstHeld = 0;  // the index in the whole vectors of the first element held
    AlignedFloats a;
    AlignedFloats b;
    AlignedFloats c;
};

}  // namespace

void runRankVectorBenchmark(const RankWorld& world, const Study& study, const char* programName,
                            StudyWatcher* watcher) {
    Stopwatch timer;
    RankVectorAddition benchmark(world);
    RankRecorder recorder("vector", world.nbRanks(), programName, watcher);
    runRankSweep(world, benchmark, timer, recorder, study);
}
