/*
 * Ends the process with runCoverage's result for the arguments after argv[0].
 */
#include "harness/process_end.h"
#include "programs/coverage_sequence.h"

int main(int argc, char** argv) { endProcess(runCoverage({argv + 1, argv + argc})); }
