/*
 * Tests whether a team's time stayed flat while the serial time changed, and words the message
 * about a stalled team. stallWords joins the measured figures, the evidence its caller passes in
 * and the cause likelyStallCause picks. Times come in as seconds and are printed as milliseconds.
 */
#include "harness/stall_rule.h"

#include <algorithm>

#include "harness/text_format.h"

namespace {

std::string milliseconds(double seconds) { return printed("%.3f ms", seconds * 1e3); }

// How many times the larger is the smaller, whichever comes first: 2 and 8 give 4 in either order.
// Both must be above zero.
double apart(double a, double b) { return std::max(a, b) / std::min(a, b); }

}  // namespace

bool flatWhileSerialGrew(double teamSeconds, double otherTeamSeconds, double serialSeconds,
                         double otherSerialSeconds) {
    // Written as !(x > 0) rather than x <= 0 so that a NaN is turned away along with zero and
    // negative times.
    if (!(teamSeconds > 0) || !(otherTeamSeconds > 0) || !(serialSeconds > 0) ||
        !(otherSerialSeconds > 0))
        return false;
    // Team times of 8 and 7.2 ms are 1.11 apart, within 1.25; serial times of 0.1 and 1 ms are 10
    // apart, above 2: flat.
    return apart(teamSeconds, otherTeamSeconds) <= flatGrowth &&
           apart(serialSeconds, otherSerialSeconds) >= serialGrowth;
}

std::string flatWords(double otherTeamSeconds, int otherSize, double serialSeconds,
                      double otherSerialSeconds) {
    // The ratio does not tell which serial time is larger, so the last word is chosen by comparing
    // them.
    return printed("as long (%s) at size %d, where the serial time is %.1f times ",
                   milliseconds(otherTeamSeconds).c_str(), otherSize,
                   apart(serialSeconds, otherSerialSeconds)) +
           (otherSerialSeconds > serialSeconds ? "longer" : "shorter");
}

std::string switchedWords(int nbSwitched, int nbCounted) {
    return printed("%d of its %d runs switched out for another thread or process", nbSwitched,
                   nbCounted);
}

std::string likelyStallCause(int nbThreads, int nbProcessors, bool unbound) {
    // Asked first, because too many threads must wait for each other whether they are bound or
    // not.
    if (nbThreads > nbProcessors) return "more threads than processors, each waiting for its turn";
    if (unbound) {
        return "threads not bound, which the system may pile onto one processor "
               "(OMP_PROC_BIND=true binds them), or another program busy on the processors";
    }
    return "another program busy on the processors";
}

std::string stallWords(int nbThreads, double teamSeconds, double serialSeconds,
                       const std::string& evidence, int nbProcessors, bool unbound) {
    return printed("stalled: %s took %s, %.1f times the serial %s (",
                   plural(nbThreads, "thread", "threads").c_str(),
                   milliseconds(teamSeconds).c_str(), teamSeconds / serialSeconds,
                   milliseconds(serialSeconds).c_str()) +
           evidence + "): a thread waited for a processor; likely " +
           likelyStallCause(nbThreads, nbProcessors, unbound) + ": run again";
}
