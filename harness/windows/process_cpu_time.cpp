#include "harness/process_cpu_time.h"

// Windows adds a thread's time in whole clock ticks (15.6 ms by default), far
// coarser than most runs: a run would show either nothing or a whole tick.
double processCpuSeconds() { return -1.0; }

const char* processCpuTimeSource() { return ""; }
