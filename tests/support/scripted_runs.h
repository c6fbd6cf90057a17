#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "benchmarks/sweep.h"

// What the settling tests of the sweep and of the rank sweep share: run times
// by script, and a recorder that keeps what was filed and what was named.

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

struct Filed {
    int size;
    int nbThreads;  // 0: serial
    std::size_t nbRuns;
    std::size_t nbFiled;
};

struct KeepingRecorder {
    void serialRuns(int size, const CellRuns& runs, std::size_t nbFiled) {
        filed.push_back({size, 0, runs.size(), nbFiled});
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
