#include "harness/processor_quota.h"

// A job object's processor rate limit would be one; the program does not look
// for it and takes the processors it sees as its own.
double processorQuota() { return 0; }
