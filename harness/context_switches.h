#pragma once

// How often the system has taken a processor away from this process's threads
// while they could still run (another thread or process was given it), since
// the process started; negative where the system does not count it apart from
// the switches a thread asks for by waiting. Read just outside a timed run, the
// difference says whether something else ran in the middle of it: evidence of
// a disturbed run that needs no guess from its time. A host that takes a
// virtual processor away from the whole machine shows in no count here.
long long involuntaryContextSwitches();
