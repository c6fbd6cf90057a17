#pragma once

#include <string>
#include <vector>

#include "programs/sweep_command_line.h"

// A study of settings (--vary): every cell measured under each setting, each
// setting in a process of this program of its own, started with the setting
// in its environment and writing a whole results directory of its own under
// the study's (settings_index.h). The processes take turns run by run, and
// none starts a measurement before every other has finished the one before
// it: the settings of a cell are measured in alternating runs, one at a time,
// so that a spell of noise falls on all of them alike and none shares the
// processors with another.
//
// arguments: the command line as given, which each process parses again.
// Returns the exit status: 0; 1 when a setting's study failed; 128 and the
// signal when a request to end cut it short (passed on to the process whose
// run it was, and the others told to stop, each leaving whole files).
// How far a setting's process has come: the measurements it has filed, and
// whether it has ended.
struct SettingProgress {
    long long phase = 0;
    bool ended = false;
};

// The setting whose run comes next: of those not ended, one furthest behind,
// the first such from `from` on, in a circle; settings.size() when every one
// has ended. No setting starts a measurement before the others have finished
// the one before, and those at one measurement run in turn.
std::size_t nextSettingToRun(const std::vector<SettingProgress>& settings, std::size_t from);

int runSettingsStudy(const SweepCommand& command, const std::vector<std::string>& arguments,
                     const char* programName);
