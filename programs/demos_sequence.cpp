#include "programs/demos_sequence.h"

#include <cstdio>

#include "demos/demo_catalogue.h"
#include "demos/team_limit.h"
#include "harness/console_output.h"
#include "harness/output_error.h"
#include "harness/output_signals.h"
#include "harness/printable_text.h"
#include "programs/version_option.h"

namespace {

constexpr const char* programName = "omp-demos";
constexpr const char* usageLine = "usage: omp-demos NAME... | --list | --help | --version\n";
constexpr int usageStatus = 2;

void printCatalogue(std::FILE* stream, const char* indent) {
    for (const Demo& demo : allDemos())
        std::fprintf(stream, "%s%-18s%s\n", indent, demo.name, demo.description);
}

void printHelp() {
    std::fputs(usageLine, stdout);
    std::fputs(
        "Runs the named OpenMP demonstrations, in the order given, in one process.\n"
        "The default team size comes from OMP_NUM_THREADS until showMaxThreads or\n"
        "showTeamSizes sets it to 4 for every demonstration after them.\n"
        "\n"
        "Demonstrations:\n",
        stdout);
    printCatalogue(stdout, "  ");
    std::fputs(
        "\n"
        "Options:\n"
        "  --list            the demonstrations, one per line, with a description\n"
        "  --help            this text\n"
        "  --version         the program's version\n",
        stdout);
}

int refuse(const std::string& problem) {
    // The problem quotes the argument: a control character in it must not
    // end the line or reach the terminal as a command.
    std::fprintf(stderr, "%s: %s\n", programName, escapedControls(problem).c_str());
    std::fputs(usageLine, stderr);
    printCatalogue(stderr, "");
    return usageStatus;
}

// Why the arguments are not a list of demonstrations to run; empty when they
// are. Every name is checked before any demonstration runs.
std::string problemWith(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return "name at least one demonstration";
    for (const std::string& argument : arguments) {
        if (argument == "--list" || argument == "--help" || argument == "--version")
            return argument + " takes no other arguments";
        if (!argument.empty() && argument[0] == '-') return "unknown option " + argument;
        if (findDemo(argument) == nullptr) return "unknown demonstration \"" + argument + "\"";
    }
    return "";
}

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
        if (asksForVersion(arguments)) {
            printVersion(programName);
        } else if (arguments.size() == 1 && arguments[0] == "--help") {
            printHelp();
        } else if (arguments.size() == 1 && arguments[0] == "--list") {
            printCatalogue(stdout, "");
        } else {
            const std::string problem = problemWith(arguments);
            if (!problem.empty()) return refuse(problem);
            const std::string teamProblem = impossibleDefaultTeam();
            if (!teamProblem.empty()) {
                std::fprintf(stderr, "%s: %s\n", programName, teamProblem.c_str());
                return 1;
            }
            runNamedDemos(arguments);
        }
        flushConsole();
    } catch (const OutputError& error) {
        std::fprintf(stderr, "%s: %s\n", programName, error.what());
        return 1;
    }
    return 0;
}
