#include "harness/process_end.h"
#include "programs/limits_sequence.h"

int main(int argc, char** argv) { endProcess(runOmpSpeedupLimits({argv + 1, argv + argc})); }
