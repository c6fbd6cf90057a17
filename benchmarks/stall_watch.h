#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness/timed_run.h"

// The study's own word on a team whose runs held a wait for a processor, said
// as the measurements of one benchmark are filed, by the rule the report
// applies to the files (harness/stall_rule.h): a team far slower than the
// serial loop of its size, with most of its runs switched out, or its time
// flat at another size while the serial time grew.
class StallWatch {
public:
    // The processors and binding of this process's teams.
    StallWatch();
    StallWatch(int nbProcessors, bool unbound) : nbProcessors(nbProcessors), unbound(unbound) {}

    void serialRuns(int size, const std::vector<TimedRun>& runs);

    struct Stall {
        int size;
        int nbThreads;
        std::string words;  // "stalled: ..."
    };
    // The stalls the team's runs show now, its own, or an earlier size's of
    // the same team that these runs show flat: each cell named once.
    std::vector<Stall> teamRuns(int size, int nbThreads, const std::vector<TimedRun>& runs);

private:
    struct Cell {
        double medianSeconds = 0;
        int nbSwitched = 0;
        int nbCounted = 0;
        bool named = false;
    };
    std::optional<std::string> stallOf(int size, int nbThreads, const Cell& cell) const;

    int nbProcessors;
    bool unbound;
    std::map<int, double> serialMedians;        // by size
    std::map<std::pair<int, int>, Cell> teams;  // by team, then size
};
