#include "programs/mpi_command_line.h"

#include <algorithm>

const char* const mpiUsage =
    "usage: mpirun [MPIRUN OPTIONS] omp-speedup-mpi [--benchmark vector|pi|all] [--sizes LIST]\n"
    "              [--threads LIST] [--runs N] [--precision PCT [--max-runs N]] [--out DIR]\n"
    "              [--json FILE] [--append] [--help]\n"
    "  --benchmark NAME  vector, pi or all (default all)\n"
    "  --sizes LIST      sizes or ranges FIRST:LAST:STEP, comma-separated, each the whole\n"
    "                    problem split over the ranks (default 100000:1000000:100000)\n"
    "  --threads LIST    team sizes of every rank, or ranges FIRST:LAST[:STEP], comma-separated,\n"
    "                    from 1 to 1024 (default 1 up to the processors)\n"
    "  --runs N          timed runs per measurement, serial and parallel (default 5)\n"
    "  --precision PCT   after the first runs, keep measuring until the 95% interval of the\n"
    "                    median is within PCT percent of it (from 5 runs on); measurements that\n"
    "                    do not settle are named at the end\n"
    "  --max-runs N      the most runs a measurement takes under --precision, at least 5\n"
    "                    (default four times --runs, at least 20)\n"
    "  --out DIR         where the files go, created if missing (default the current directory)\n"
    "  --json FILE       also write every timed run to FILE in Google Benchmark's JSON format\n"
    "  --append          add rows to the files of an earlier run (of another rank count)\n"
    "                    instead of creating them anew\n"
    "  --help            this text\n"
    "  --version         the program's version (alone on the command line)\n"
    "Each option but --append and --help is also accepted as --name=value.";

MpiCommand parseMpiCommand(const std::vector<std::string>& arguments, int nbProcessors) {
    MpiCommand command;
    std::vector<std::string> studyArguments;
    for (const std::string& argument : arguments) {
        if (argument.rfind("--append=", 0) == 0) throw SweepUsageError("--append takes no value");
        if (argument != "--append") {
            studyArguments.push_back(argument);
        } else if (command.append) {
            throw SweepUsageError("--append given twice");
        } else {
            command.append = true;
        }
    }
    const int lastDefaultTeam = std::clamp(nbProcessors, 1, largestSweepTeam);
    command.sweep = parseStudyCommand(studyArguments, "1:" + std::to_string(lastDefaultTeam), true);
    return command;
}
