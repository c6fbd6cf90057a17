#pragma once

#include "programs/sweep_command_line.h"

// What a setting changed, recorded in its directory after its study: for our
// two loops, which thread took which iterations and where each ran, one
// untimed run per team at the study's largest size (out_placement.csv), and
// per team how its threads waited while the master worked alone
// (out_waits.csv). The runtime only reports what it was told; these say what
// happened. Kernels of one's own and commands keep their loops to
// themselves: only the waits are recorded for them.

// The files records the study writes, for the claim on its directory.
std::vector<const char*> settingRecordFiles(const SweepCommand& command);

// Writes them into the working directory. Throws OutputError.
void writeSettingRecords(const SweepCommand& command);
