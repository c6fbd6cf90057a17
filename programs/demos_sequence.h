#pragma once

#include <string>
#include <vector>

// The omp-demos command line (the arguments after the program name): runs the
// named demonstrations in the order given, or prints the list or the usage.
// Returns the exit status: 0 when done; 2, with the usage and the list on
// standard error and nothing run, when a name is missing or unknown; 1, with
// one line on standard error, when standard output could not be written, or,
// with nothing run, when the default team is more than the system allows.
int runOmpDemos(const std::vector<std::string>& arguments);
