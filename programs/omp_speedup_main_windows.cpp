#include "harness/process_end.h"
#include "harness/thread_binding.h"
#include "programs/run_sequence.h"

// The wide-character entry point, so that nothing on the way in is converted
// through the ANSI code page. Everything is compiled in: the program reads no
// arguments and no input.
int wmain() {
    bindTeamsByDefault("omp-speedup", nullptr);
    endProcess(runOmpSpeedup());
}
