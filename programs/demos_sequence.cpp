/*
 * Turns the omp-demos command line into a run of demonstrations or a printed list. The catalogue
 * text is built from allDemos and serves both the help and --list, so the two show the same
 * entries. Names are looked up while the command line is parsed, the default team is checked next,
 * and only then does the first demonstration start. Output is flushed along the way, and an
 * OutputError ends the run with status 1.
 */
#include "programs/demos_sequence.h"

#include <cstdio>
#include <optional>
#include <string>

#include "demos/demo_catalogue.h"
#include "demos/team_limit.h"
#include "harness/console_output.h"
#include "harness/output_error.h"
#include "harness/output_signals.h"
#include "harness/printable_text.h"
#include "programs/option_grammar.h"

namespace {

constexpr const char* programName = "omp-demos";

std::string catalogue(const char* indent) {
    std::string lines;
    // Names are padded to 18 columns so that the descriptions line up. snprintf cuts at 255
    // characters, so an entry has to fit in that, indent and line end included.
    char line[256];
    for (const Demo& demo : allDemos()) {
        std::snprintf(line, sizeof line, "%s%-18s%s\n", indent, demo.name, demo.description);
        lines += line;
    }
    return lines;
}

// Both statics are built once, on the first call. The grammar is given about.c_str(), so about has
// to be built first and left unchanged afterwards for that pointer to stay good.
const OptionGrammar& demosGrammar() {
    static const std::string about = [] {
        std::string text =
            "Runs the named OpenMP demonstrations, in the order given, in one process.\n"
            "The default team size comes from OMP_NUM_THREADS until showMaxThreads or\n"
            "showTeamSizes sets it to 4 for every demonstration after them.\n"
            "\n"
            "Demonstrations:\n" +
            catalogue("  ");
        text.pop_back();  // the help puts its own line end
        return text;
    }();
    static const OptionGrammar grammar = [] {
        OptionRule list{"--list", "", "the demonstrations, one per line, with a description"};
        list.alone = true;
        return OptionGrammar{
            programName,
            "usage: omp-demos NAME... | --list | --help | --version",
            about.c_str(),
            {list},
            {1, static_cast<std::size_t>(-1), "name at least one demonstration", ""}};
    }();
    return grammar;
}

// The result of findDemo is used without a null test: the caller must pass names that were already
// looked up, as runOmpDemos does.
void runNamedDemos(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        findDemo(name)->run();
        // A console that fails stops the run before the next demonstration.
        flushConsole();
    }
}

}  // namespace

int runOmpDemos(const std::vector<std::string>& arguments) {
    reportOutputFailuresAsErrors();
    try {
        bool list = false;
        std::vector<std::string> names;
        // Every name is checked before any demonstration runs.
        const std::optional<int> answered =
            answerCommandLine(demosGrammar(), arguments, [&](const ParsedOptions& options) {
                // Duplicates are not refused: a name given twice runs its demonstration twice.
                list = options.given("--list");
                for (const std::string& name : options.operands)
                    if (findDemo(name) == nullptr)
                        throw UsageError("unknown demonstration \"" + escapedControls(name) + "\"");
                names = options.operands;
            });
        if (answered) return *answered;
        if (list) {
            // Listing forms no team, so it works even where the default team would be refused.
            std::fputs(catalogue("").c_str(), stdout);
        } else {
            // An empty text means no problem was found. The test comes before the first
            // demonstration, so a refusal leaves none half done.
            const std::string teamProblem = impossibleDefaultTeam();
            if (!teamProblem.empty()) {
                std::fprintf(stderr, "%s: %s\n", programName, teamProblem.c_str());
                return 1;
            }
            runNamedDemos(names);
        }
        // This covers the list, which has not been flushed yet; runNamedDemos flushes after each
        // name.
        flushConsole();
    } catch (const OutputError& error) {
        std::fprintf(stderr, "%s: %s\n", programName, error.what());
        return 1;
    }
    return 0;
}
