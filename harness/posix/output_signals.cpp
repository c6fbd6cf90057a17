#include "harness/output_signals.h"

#include <signal.h>

// Ignored, SIGPIPE and SIGXFSZ turn into EPIPE and EFBIG from the write, which
// the writers already report.
void reportOutputFailuresAsErrors() {
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}
