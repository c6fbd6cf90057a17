#pragma once

#include <string>

// When a team's runs held a wait for a processor rather than work: one rule,
// applied by the study as it files a measurement and by the report to the
// files it reads.
//
// A stalled team: its median time at least stallFactor times the serial time
// of its size and at least stallExcessSeconds above it (more than a region's
// fork and join costs anywhere), with evidence that a thread waited for a
// processor rather than worked: at least half of its runs switched out for
// another thread or process (involuntary context switches), or its time flat
// at another size, no more than flatGrowth apart, while the serial time grew
// serialGrowth times or more between the two.
inline constexpr double stallFactor = 2;
inline constexpr double stallExcessSeconds = 1e-3;
inline constexpr double flatGrowth = 1.25;
inline constexpr double serialGrowth = 2;

// The team's median time far enough above the serial one to be a wait.
inline bool farAboveSerial(double teamSeconds, double serialSeconds) {
    return teamSeconds >= stallFactor * serialSeconds &&
           teamSeconds - serialSeconds >= stallExcessSeconds;
}

// nbCounted runs whose switches the system counted, nbSwitched of them
// switched out at least once.
inline bool mostRunsSwitchedOut(int nbSwitched, int nbCounted) {
    return nbCounted > 0 && 2 * nbSwitched >= nbCounted;
}

// The team's time at two sizes no more than flatGrowth apart while the serial
// time grew (or shrank) serialGrowth times or more between them.
bool flatWhileSerialGrew(double teamSeconds, double otherTeamSeconds, double serialSeconds,
                         double otherSerialSeconds);

// "as long (7.980 ms) at size 1000000, where the serial time is 10.0 times
// longer": the words of that evidence.
std::string flatWords(double otherTeamSeconds, int otherSize, double serialSeconds,
                      double otherSerialSeconds);

// "3 of its 5 runs switched out for another thread or process"
std::string switchedWords(int nbSwitched, int nbCounted);

// What most likely kept a thread waiting: more threads than processors,
// threads the system may move (unbound), or another program.
std::string likelyStallCause(int nbThreads, int nbProcessors, bool unbound);

// "stalled: 2 threads took 7.980 ms, 79.0 times the serial 0.101 ms (evidence):
// a thread waited for a processor; likely cause: run again"
std::string stallWords(int nbThreads, double teamSeconds, double serialSeconds,
                       const std::string& evidence, int nbProcessors, bool unbound);
