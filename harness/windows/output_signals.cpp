#include "harness/output_signals.h"

// Windows has neither signal: a write to a closed pipe or past a quota fails
// with an error already.
void reportOutputFailuresAsErrors() {}
