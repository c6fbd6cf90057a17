/*
 * Binds the teams before the sweep, then ends the process with runOmpSpeedupSweep's result.
 */
#include "harness/process_end.h"
#include "harness/thread_binding.h"
#include "programs/sweep_sequence.h"

int main(int argc, char** argv) {
    bindTeamsByDefault("omp-speedup-sweep", argv);
    endProcess(runOmpSpeedupSweep({argv + 1, argv + argc}));
}
