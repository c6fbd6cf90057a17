#include "harness/process_end.h"
#include "programs/sweep_sequence.h"

int main(int argc, char** argv) { endProcess(runOmpSpeedupSweep({argv + 1, argv + argc})); }
