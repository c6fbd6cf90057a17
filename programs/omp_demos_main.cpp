#include "harness/process_end.h"
#include "programs/demos_sequence.h"

int main(int argc, char** argv) { endProcess(runOmpDemos({argv + 1, argv + argc})); }
