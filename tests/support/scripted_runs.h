#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "benchmarks/sweep.h"
#include "mpi/rank_sweep.h"
#include "tests/fake_counter.h"

// What the settling tests of the sweep and of the rank sweep share: run times
// by script, a benchmark that takes them in either world, the root of a world
// of one rank, and a recorder that keeps what was filed and what was named.

// Each measurement's timed runs last the ticks of its script, in order; a
// script that runs out repeats its last value. Scripts are kept by (size,
// team), team 0 being the serial side.
class RunScripts {
public:
    using Script = std::vector<std::int64_t>;

    Script& operator[](std::pair<int, int> sizeAndTeam) { return scripts[sizeAndTeam]; }

    std::int64_t next(int size, int team) {
        const Script& script = scripts.at({size, team});
        std::size_t& position = positions[{size, team}];
        const std::int64_t ticks = script[std::min(position, script.size() - 1)];
        ++position;
        return ticks;
    }

private:
    std::map<std::pair<int, int>, Script> scripts;
    std::map<std::pair<int, int>, std::size_t> positions;
};

// Alternating 50 and 150 never narrows: half the runs on each side. Another
// high side moves the median of an even count away from 100.
inline RunScripts::Script seesaw(std::size_t nbRuns, std::int64_t high = 150) {
    RunScripts::Script script;
    for (std::size_t i = 0; i < nbRuns; ++i) script.push_back(i % 2 == 0 ? 50 : high);
    return script;
}

inline RunScripts::Script then(RunScripts::Script first, std::int64_t steady) {
    first.push_back(steady);
    return first;
}

// A finished cell of either world.
struct ScriptedCell {
    int size;
    int nbThreads;
    double medianTime;
    float speedUp;
    bool runsTaken;
};

// Timed runs take the ticks of their scripts; untimed steps take none, so the
// scripts are the runs' times exactly. It is a benchmark of the single-process
// sweep (resetRun, runParallel, beginCell(nbThreads)) and of the rank sweep
// (runBlock, combine, afterRun, beginCell(), check) alike.
class ScriptedTimes {
public:
    void prepare(int newSize) {
        size = newSize;
        warmedUp = false;
        ++nbPrepared;
    }
    void resetRun() {}
    void beginCell(int) { inCell = true; }
    void beginCell() { inCell = true; }
    void runSerial() {
        if (!warmedUp) {
            warmedUp = true;
            return;
        }
        ++nbSerialRuns;
        FakeCounter::now += scripts.next(size, 0);
    }
    int runParallel(int nbThreads) {
        ++nbParallelRuns;
        if (inCell) FakeCounter::now += scripts.next(size, nbThreads);
        return nbThreads;
    }
    int runBlock(int nbThreads) { return runParallel(nbThreads); }
    void combine() {}
    void afterRun() {}
    void check() {}
    void finishCell(const Cell& cell) {
        cells.push_back(
            {cell.size, cell.nbThreads, cell.medianTime, cell.figures.speedUp, cell.runsTaken});
        inCell = false;
    }
    void finishCell(const RankCell& cell) {
        cells.push_back({cell.size, cell.nbThreads, cell.medianTime, cell.speedUp, cell.runsTaken});
        inCell = false;
    }
    void release() { ++nbReleased; }

    RunScripts scripts;
    std::vector<ScriptedCell> cells;
    int nbPrepared = 0;
    int nbReleased = 0;
    int nbSerialRuns = 0;  // timed ones
    int nbParallelRuns = 0;

private:
    int size = 0;
    bool warmedUp = false;
    bool inCell = false;
};

// The root of a world of one rank, counting what it is asked to pass on and
// the barriers it meets.
struct RootOfOne {
    bool isRoot() const { return true; }
    int nbRanks() const { return 1; }
    void barrier() const { ++nbBarriers; }
    int fromRoot(int value) const {
        ++nbSent;
        return value;
    }
    double largestAtRoot(double value) const { return value; }
    double sumAtRoot(double value) const { return value; }
    int smallestAtRoot(int value) const { return value; }
    mutable int nbSent = 0;
    mutable int nbBarriers = 0;
};

struct Filed {
    int size;
    int nbThreads;  // serialMeasurement: serial
    std::size_t nbRuns;
    std::size_t nbFiled;
};

struct KeepingRecorder {
    void serialRuns(int size, const CellRuns& runs, std::size_t nbFiled) {
        filed.push_back({size, serialMeasurement, runs.size(), nbFiled});
    }
    void parallelRuns(int size, int nbThreads, const CellRuns& runs, std::size_t nbFiled) {
        filed.push_back({size, nbThreads, runs.size(), nbFiled});
    }
    void unsettled(int size, int nbThreads, const CellRuns& runs, const SettlingRule&) {
        named.push_back({size, nbThreads, runs.size(), 0});
    }
    bool stopRequested() { return ++nbAsked > stopAfter || filed.size() >= stopOnceFiled; }
    std::vector<Filed> filed;
    std::vector<Filed> named;
    int nbAsked = 0;
    int stopAfter = 1 << 30;
    std::size_t stopOnceFiled = SIZE_MAX;
};
