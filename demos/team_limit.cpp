#include "demos/team_limit.h"

#include <omp.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "harness/thread_limit.h"

namespace {

// The outermost team OMP_NUM_THREADS asks for, in the digits the user wrote;
// empty when it names none. LLVM's runtime sizes its tables by this number
// when it starts, which it does at the first call into it: asked for 5000000
// threads it spends minutes and gigabytes there before omp_get_max_threads()
// returns, so an impossible team is caught from the text first.
std::string requestedDefaultTeam() {
    const char* text = std::getenv("OMP_NUM_THREADS");
    if (text == nullptr) return "";
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    while (*text == '0' && std::isdigit(static_cast<unsigned char>(text[1]))) ++text;
    std::string digits;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) digits += *text;
    return digits;
}

// Whether a team written in these digits is more than limit threads; ten
// digits or more is more than any system allows.
bool exceeds(const std::string& digits, long limit) {
    return digits.size() >= 10 || (!digits.empty() && std::stol(digits) > limit);
}

std::string refusal(const std::string& nbThreads, const ThreadLimit& limit) {
    return "OMP_NUM_THREADS asks for a default team of " + nbThreads +
           " threads, more than this system lets a process have: at most " +
           std::to_string(limit.nbThreads) + " (" + limit.source + ")";
}

}  // namespace

std::string impossibleDefaultTeam() {
    const ThreadLimit limit = processThreadLimit();
    if (limit.nbThreads == 0) return "";
    const std::string requested = requestedDefaultTeam();
    if (exceeds(requested, limit.nbThreads)) return refusal(requested, limit);
    const int nbThreads = omp_get_max_threads();
    if (nbThreads <= limit.nbThreads) return "";
    return refusal(std::to_string(nbThreads), limit);
}
