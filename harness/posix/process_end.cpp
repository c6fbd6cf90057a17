#include <cstdlib>

#include "harness/process_end.h"

void endProcess(int status) { std::exit(status); }
