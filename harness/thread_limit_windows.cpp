#include "harness/thread_limit.h"

// Windows sets no count of threads: what stops a team is the address space
// its stacks take, which depends on sizes the runtime chooses. Nothing is
// stated before trying.
ThreadLimit processThreadLimit() { return ThreadLimit{}; }
