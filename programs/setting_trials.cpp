/*
 * Builds the axes that compare loop schedules and thread bindings, offering close and spread only
 * where some team could be placed differently by them.
 */
#include "programs/setting_trials.h"

#include <string>

StudyAxis scheduleTrial() {
    const std::string small = std::to_string(smallScheduleChunk);
    const std::string large = std::to_string(largeScheduleChunk);
    return StudyAxis{
        "OMP_SCHEDULE",
        "schedule",
        {"static", "static," + small, "dynamic," + small, "dynamic," + large, "guided"}};
}

// One such team is enough: with 4 places, teams 1, 4 and 8 give false, and adding 2 gives true.
bool bindingsCanDiffer(const PlacementFacts& facts) {
    for (const int team : facts.teams)
        if (team >= 2 && team < facts.nbPlaces) return true;
    return false;
}

StudyAxis bindingTrial(const PlacementFacts& facts) {
    StudyAxis axis{"OMP_PROC_BIND", "binding", {"true", "false"}};
    if (bindingsCanDiffer(facts)) {
        axis.values.push_back("close");
        axis.values.push_back("spread");
    }
    return axis;
}
