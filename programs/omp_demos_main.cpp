/*
 * Binds the teams first, then ends the process with runOmpDemos' result.
 */
#include "harness/process_end.h"
#include "harness/thread_binding.h"
#include "programs/demos_sequence.h"

int main(int argc, char** argv) {
    bindTeamsByDefault("omp-demos", argv);
    endProcess(runOmpDemos({argv + 1, argv + argc}));
}
