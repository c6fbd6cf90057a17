#include "harness/process_end.h"
#include "harness/thread_binding.h"
#include "programs/run_sequence.h"

// Everything is compiled in: the program reads no arguments and no input
// (its own are kept only to start it again with its threads bound).
int main(int, char** argv) {
    bindTeamsByDefault("omp-speedup", argv);
    endProcess(runOmpSpeedup());
}
