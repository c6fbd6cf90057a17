#include "harness/context_switches.h"

// Windows counts a thread's context switches only as one total, those it
// asks for by waiting included, which a team's threads do at every barrier:
// no count here tells a disturbed run apart.
long long involuntaryContextSwitches() { return -1; }
