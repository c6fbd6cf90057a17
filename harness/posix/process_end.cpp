/*
 * Leaves through std::exit, which runs the exit handlers and flushes the C streams.
 */
#include "harness/process_end.h"

#include <cstdlib>

void endProcess(int status) { std::exit(status); }
