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
int runSettingsStudy(const SweepCommand& command, const std::vector<std::string>& arguments,
                     const char* programName);
