#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/subprocess.h"

// Runs the real omp-speedup in a directory, with extra environment settings,
// standard input from /dev/null, and a generous timeout.
ProcessOutcome runOmpSpeedupIn(const std::filesystem::path& directory,
                               std::vector<std::string> arguments = {},
                               std::vector<std::pair<std::string, std::string>> environment = {});

// omp-speedup-sweep over one size, one team and one run in a directory: a
// whole run in a blink, for what the sweep shares with omp-speedup (the
// environment recorded and described before the first measurement, the run
// identifier) and for a directory that holds a finished earlier run, whose
// result files hold one row each.
ProcessSpec smallSweepIn(const std::filesystem::path& directory);
ProcessOutcome runSmallSweepIn(const std::filesystem::path& directory,
                               std::vector<std::pair<std::string, std::string>> environment = {});

// The lines of standard error outside the block that describes the
// environment: errors, warnings, and anything else (a sanitizer's report),
// but for a study's naming of a stalled team, which a loaded machine can
// bring to any study.
std::vector<std::string> messages(const std::string& err);

// messages() without the OpenMP runtime's own: LLVM's runtime warns of a team
// it cut down in lines starting "OMP: ".
std::vector<std::string> programMessages(const std::string& err);

// The indented lines of the environment block on standard error.
std::vector<std::string> environmentBlock(const std::string& err);
