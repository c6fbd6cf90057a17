/*
 * Builds the rank program's grammar and turns parsed options into an MpiCommand. The option rules
 * and the study itself come from the sweep's shared functions; what is added here is --append and
 * a default range of teams starting at 1.
 */
#include "programs/mpi_command_line.h"

#include <algorithm>

const OptionGrammar& mpiGrammar() {
    static const OptionGrammar grammar = [] {
        OptionGrammar mpi{"omp-speedup-mpi",
                          "usage: mpirun [MPIRUN OPTIONS] omp-speedup-mpi [--benchmark "
                          "vector|pi|all] [--sizes LIST]\n"
                          "              [--threads LIST] [--runs N] [--precision PCT [--max-runs "
                          "N]] [--out DIR]\n"
                          "              [--json FILE] [--append] [--help]",
                          "",
                          studyOptionRules(true),
                          {}};
        // Added after the shared rules, so the help lists it last.
        mpi.options.push_back({"--append", "",
                               "add rows to the files of an earlier run (of another rank count)\n"
                               "instead of creating them anew"});
        return mpi;
    }();
    return grammar;
}

MpiCommand mpiCommandOf(const ParsedOptions& options, int nbProcessors) {
    MpiCommand command;
    command.append = options.given("--append");
    // Kept between 1 and largestSweepTeam, so the default text is a range that runs forwards: 8
    // processors give "1:8", and a count of 0 would give "1:1".
    const int lastDefaultTeam = std::clamp(nbProcessors, 1, largestSweepTeam);
    command.sweep =
        studyCommandOf(options, "1:" + std::to_string(lastDefaultTeam), defaultStudySizes, true);
    return command;
}

MpiCommand parseMpiCommand(const std::vector<std::string>& arguments, int nbProcessors) {
    const ParsedOptions options = parseOptions(mpiGrammar(), arguments);
    if (options.help || options.version) {
        MpiCommand asked;
        asked.sweep.help = options.help;
        return asked;
    }
    return mpiCommandOf(options, nbProcessors);
}
