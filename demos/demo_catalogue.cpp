/*
 * Maps the names a user can ask for to the routines they run. One table holds each name, its
 * description and its function pointer, and the lookup walks that same table, so an entry added
 * there can be both listed and found.
 */
#include "demos/demo_catalogue.h"

#include "demos/demos.h"

const std::vector<Demo>& allDemos() {
    // Built at the first call and kept until the program ends, so pointers handed out by findDemo
    // stay valid.
    static const std::vector<Demo> demos{
        {"helloTeam", "every thread of the default team says hello", helloTeam},
        {"helloLoop", "five loop iterations shared out among the default team", helloLoop},
        {"runSections", "three sections of ten lines, each run by one thread", runSections},
        {"timeParallelLoop", "0..99999 printed by a loop split over two threads, timed",
         timeParallelLoop},
        {"showMaxThreads", "sets the default team size to 4 and asks the run time about it",
         showMaxThreads},
        {"showTeamSizes", "sets the default team size to 4 and prints the current team's size",
         showTeamSizes},
        {"countShared", "every thread adds 1000000 to one shared counter", countShared},
        {"reduceSum", "every thread's number plus 2, added up by a sum reduction", reduceSum},
    };
    return demos;
}

const Demo* findDemo(const std::string& name) {
    for (const Demo& demo : allDemos())
        if (name == demo.name) return &demo;
    return nullptr;
}
