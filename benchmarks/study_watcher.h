#pragma once

#include <vector>

#include "harness/result_formats.h"
#include "harness/timed_run.h"

// One measurement of a study, once its rows are in the files: the timed runs
// of one benchmark at one size, serial or with a team.
struct FiledMeasurement {
    const char* benchmark;  // "vector", "pi"
    int size;
    int nbThreads;  // watchedSerialThreads for the serial runs
    const std::vector<TimedRun>& runs;
};

// What a program may watch of a study while it runs, always outside the timed
// intervals: each measurement as it is filed, and whether the study should
// stop (asked between runs). A study that stops leaves out the measurement it
// was in, so that every file holds whole measurements only.
class StudyWatcher {
public:
    virtual ~StudyWatcher() = default;
    // A measurement taken up again comes back with all of its runs.
    virtual void measured(const FiledMeasurement& measurement) = 0;
    // A measurement that ended wider than the settling rule allows.
    virtual void unsettled(const FiledMeasurement& measurement) { (void)measurement; }
    virtual bool stopRequested() = 0;
    // A line is about to go to the console (standard output or error): a
    // progress line drawn there must make way for it.
    virtual void beforeConsoleLine() = 0;
};
