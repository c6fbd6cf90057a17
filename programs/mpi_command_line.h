#pragma once

#include <string>
#include <vector>

#include "programs/option_grammar.h"
#include "programs/sweep_command_line.h"

// omp-speedup-mpi's command line: the sweep's options, where a team of 1 is
// measured too (one thread a rank is how ranks are compared with threads),
// and --append, which adds the rows of this run to the files of earlier ones.

struct MpiCommand {
    SweepCommand sweep;
    bool append = false;
};

const OptionGrammar& mpiGrammar();

// The teams default to 1 up to the processors of the machine that parses.
// Throws SweepUsageError.
MpiCommand mpiCommandOf(const ParsedOptions& options, int nbProcessors);

// The arguments parsed with mpiGrammar(), then mpiCommandOf; help is set when
// asked for. Throws SweepUsageError.
MpiCommand parseMpiCommand(const std::vector<std::string>& arguments, int nbProcessors);
