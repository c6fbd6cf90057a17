/*
 * Turns the --threads value into the ascending list of teams to measure. The parsed options reach
 * limitsCommandOf, which supplies a default text where none was given, has teamsOf split it and
 * teamIn check each number, then holds the largest team against the thread limit. Each refusal
 * made here is thrown by misuse.
 */
#include "programs/limits_command_line.h"

#include <algorithm>
#include <charconv>

#include "harness/printable_text.h"

const OptionGrammar& limitsGrammar() {
    static const OptionGrammar grammar{
        "omp-speedup-limits",
        "usage: omp-speedup-limits [--threads LAST | --threads FIRST:LAST]\n"
        "       omp-speedup-limits --version",
        "Measures, for team 1 (the reference) and teams FIRST..LAST, the cost of forming and\n"
        "joining a team and the vector addition's bandwidth, and writes them with the caches\n"
        "into out_limits.csv in the current directory.",
        {{"--threads", "[FIRST:]LAST",
          "team 1 and teams FIRST (default 2) to LAST, from 1 to 1024 (default 2 up\n"
          "to the larger of 9 and twice the processors)",
          ValueKind::text}},
        {}};
    return grammar;
}

namespace {

[[noreturn]] void misuse(const std::string& message) { throw LimitsUsageError(message); }

// The whole text must be one number: "4x" leaves end short of last and is refused, as is "4:8:9",
// whose second half is "8:9". The message quotes the full option value, not just the half at
// fault.
int teamIn(const std::string& text, const std::string& whole) {
    int value = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    if (text.empty() || error != std::errc() || end != last || value < 1 ||
        value > largestLimitsTeam) {
        misuse("--threads: expected LAST or FIRST:LAST, teams of 1 to " +
               std::to_string(largestLimitsTeam) + " threads, found \"" + escapedControls(whole) +
               "\"");
    }
    return value;
}

std::vector<int> teamsOf(const std::string& text) {
    const auto colon = text.find(':');
    // Read first because the default start depends on it: "1" alone gives min(2, 1) = 1, not a
    // range that runs backwards.
    const int last = teamIn(colon == std::string::npos ? text : text.substr(colon + 1), text);
    const int first =
        colon == std::string::npos ? std::min(2, last) : teamIn(text.substr(0, colon), text);
    if (first > last) {
        misuse("--threads: the first team, " + std::to_string(first) + ", is past the last, " +
               std::to_string(last));
    }
    // Team 1 is put in by hand, so the loop starts no lower than 2: "1:3" gives 1, 2, 3 and "4:6"
    // gives 1, 4, 5, 6.
    std::vector<int> teams{1};
    for (int team = std::max(first, 2); team <= last; ++team) teams.push_back(team);
    return teams;
}

}  // namespace

LimitsCommand limitsCommandOf(const ParsedOptions& options, int nbProcessors,
                              const ThreadLimit& threads) {
    LimitsCommand command;
    // The default goes through the same checks as a typed value: 4 processors give "9", 16 give
    // "32".
    command.teams =
        teamsOf(options.text("--threads", std::to_string(std::max(9, 2 * nbProcessors))));
    const int largest = command.teams.back();
    if (threads.nbThreads != 0 && largest > threads.nbThreads) {
        misuse("--threads: a team of " + std::to_string(largest) +
               " is more threads than this system lets a process have: at most " +
               std::to_string(threads.nbThreads) + " (" + threads.source + ")");
    }
    return command;
}

LimitsCommand parseLimitsCommand(const std::vector<std::string>& arguments, int nbProcessors,
                                 const ThreadLimit& threads) {
    const ParsedOptions options = parseOptions(limitsGrammar(), arguments);
    if (options.help || options.version) {
        // For help or version the list of teams stays empty.
        LimitsCommand asked;
        asked.help = options.help;
        return asked;
    }
    return limitsCommandOf(options, nbProcessors, threads);
}
