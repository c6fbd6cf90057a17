#include "harness/process_end.h"
#include "programs/run_sequence.h"

// Everything is compiled in: the program reads no arguments and no input.
int main() { endProcess(runOmpSpeedup()); }
