/*
 * Binds the teams before anything is measured, then ends with runOmpSpeedupLimits' status.
 */
#include "harness/process_end.h"
#include "harness/thread_binding.h"
#include "programs/limits_sequence.h"

int main(int argc, char** argv) {
    bindTeamsByDefault("omp-speedup-limits", argv);
    endProcess(runOmpSpeedupLimits({argv + 1, argv + argc}));
}
