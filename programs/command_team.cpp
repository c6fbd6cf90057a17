/*
 * Gathers what can make a command's OpenMP teams smaller or slower than a study asks, and words it
 * for the user. commandTeamConditions takes a snapshot of the environment and the process, and the
 * two other functions judge that snapshot against the largest team without reading the environment
 * again. commandTeamMisuse gives one reason why the rows would be wrong, while commandTeamLimits
 * lists conditions under which the team still forms.
 */
#include "programs/command_team.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

#include "harness/process_restart.h"
#include "harness/processor_quota.h"
#include "harness/text_format.h"

namespace {

// A null pointer must not reach std::string, so an unset variable becomes "", the same as one set
// to nothing.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// As the runtimes read it: blanks around the word, any case.
std::string trimmedLower(const std::string& text) {
    std::string word;
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word;
}

}  // namespace

CommandTeamConditions commandTeamConditions() {
    CommandTeamConditions conditions;
    conditions.threadLimit = variable("OMP_THREAD_LIMIT");
    conditions.dynamic = variable("OMP_DYNAMIC");
    conditions.processors = allowedProcessors();
    conditions.processorQuota = processorQuota();
    return conditions;
}

// The thread limit is tested first, so when both variables are at fault the message names
// OMP_THREAD_LIMIT alone.
std::string commandTeamMisuse(const CommandTeamConditions& conditions, int largestTeam) {
    const std::string limitText = trimmedLower(conditions.threadLimit);
    long limit = 0;
    // The number counts only if from_chars consumes the whole text: "4x" stops early, an overflow
    // sets error, and both are passed over, as are zero and negative values. For a largest team of
    // 8, "4" is reported and "8" is not.
    const auto [end, error] =
        std::from_chars(limitText.data(), limitText.data() + limitText.size(), limit);
    if (!limitText.empty() && error == std::errc() && end == limitText.data() + limitText.size() &&
        limit >= 1 && limit < largestTeam) {
        return "OMP_THREAD_LIMIT=" + conditions.threadLimit + " lets the command form teams of " +
               std::to_string(limit) + " thread" + (limit == 1 ? "" : "s") +
               " at most, fewer than the " + std::to_string(largestTeam) +
               " asked: its rows would name teams that never ran; unset it, or study teams of "
               "at most " +
               std::to_string(limit);
    }
    const std::string dynamic = trimmedLower(conditions.dynamic);
    if (dynamic == "true" || dynamic == "1") {
        return "OMP_DYNAMIC=" + conditions.dynamic +
               " lets the command's runtime form smaller teams than OMP_NUM_THREADS asks, "
               "and its rows would not say so: unset it, or set OMP_DYNAMIC=false";
    }
    return "";
}

std::vector<std::string> commandTeamLimits(const CommandTeamConditions& conditions,
                                           int largestTeam) {
    std::vector<std::string> limits;
    // Zero means the mask is unknown, so it adds no line. Processors 0 and 2 for a team of 4 give
    // "affinity mask: processors 0,2 only, for a team of 4 threads".
    const int nbAllowed = static_cast<int>(conditions.processors.size());
    if (nbAllowed > 0 && nbAllowed < largestTeam) {
        std::string list;
        for (const int id : conditions.processors)
            list += (list.empty() ? "" : ",") + std::to_string(id);
        limits.push_back("affinity mask: processor" + std::string(nbAllowed == 1 ? " " : "s ") +
                         list + " only, for a team of " + std::to_string(largestTeam) + " threads");
    }
    // The quota may be fractional: 3.5 is reported for a team of 4 but not for a team of 3. Zero
    // stands for no quota and must not count as a narrow one.
    if (conditions.processorQuota > 0 && conditions.processorQuota < largestTeam) {
        limits.push_back(
            "processor quota (cgroup cpu.max): " + printed("%.3g", conditions.processorQuota) +
            " processors' worth of time, for a team of " + std::to_string(largestTeam) +
            " threads");
    }
    return limits;
}
