#pragma once

#include <string>
#include <vector>

// What decides the team a user's program really forms, beyond the
// OMP_NUM_THREADS a study of it sets: read before the study, from the
// study's own environment and process, which the command inherits.
struct CommandTeamConditions {
    std::string threadLimit;      // OMP_THREAD_LIMIT as set; "" when not set
    std::string dynamic;          // OMP_DYNAMIC as set; "" when not set
    std::vector<int> processors;  // the affinity mask; empty when unknown
    double processorQuota = 0;    // processors' worth of time; 0 for none
};

CommandTeamConditions commandTeamConditions();

// Why a study with this largest team would record teams that never ran, as
// a message for the user; "" when nothing does. OMP_THREAD_LIMIT below the
// team and OMP_DYNAMIC=true let the runtime form a smaller team than the row
// names, without a word: the figure would be a smaller team's.
std::string commandTeamMisuse(const CommandTeamConditions& conditions, int largestTeam);

// What lets the largest team run on fewer processors than it has threads:
// a narrow affinity mask, a processor quota. The team still forms, and a
// user may mean to measure it so: each is named, one line each.
std::vector<std::string> commandTeamLimits(const CommandTeamConditions& conditions,
                                           int largestTeam);
