/*
 * Checks how well the speed-up intervals of several calls of a study agree with one another. Each
 * directory is read and its results are grouped by benchmark, one entry per call; after that
 * intervalCoverage judges each group and its text is printed. Reading ends before printing starts,
 * so a directory that is refused leaves no partial report on standard output. The exit status sums
 * up the verdicts of all the groups.
 */
#include "programs/coverage_sequence.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>

#include "harness/console_output.h"
#include "harness/output_error.h"
#include "harness/output_signals.h"
#include "harness/printable_text.h"
#include "harness/processor_count.h"
#include "programs/failure_status.h"
#include "programs/option_grammar.h"
#include "report/analysis/figure_intervals.h"
#include "report/analysis/interval_coverage.h"
#include "report/input/report_inputs.h"

namespace {

constexpr const char* programName = "omp-speedup-coverage";

// The -1 cast to size_t is the largest size_t, which leaves the number of directories without a
// practical upper limit.
const OptionGrammar coverageGrammar{
    programName,
    "usage: omp-speedup-coverage DIR DIR [DIR...]\n"
    "       omp-speedup-coverage --version",
    "Reads the results of several calls of one study on one machine (each DIR holds one\n"
    "call's out_*.csv, out_runs.csv and out_environment.txt) and says, per benchmark, for\n"
    "all cells and for the 2-thread cells, how many of the calls' speed-up intervals hold\n"
    "the median of all calls' speed-ups, against the share those intervals promise, and\n"
    "how many cells were settled more than 5% above their ideal. Status 1 when a promise\n"
    "is not kept or such a cell is found.",
    {},
    OperandRule{2, static_cast<std::size_t>(-1), "needs the results of at least two calls", ""}};

// A message can quote a directory name as the user typed it, so it passes through escapedControls
// before it reaches standard error.
void complain(const std::string& message) {
    std::cerr << programName << ": " << escapedControls(message) << "\n";
}

}  // namespace

int runCoverage(const std::vector<std::string>& arguments) {
    reportOutputFailuresAsErrors();
    return withFailuresReported(programName, "the results", [&] {
        std::vector<std::filesystem::path> directories;
        // A value here is the exit status of a command line already dealt with, such as --version,
        // and no directory is read then.
        const std::optional<int> answered =
            answerCommandLine(coverageGrammar, arguments, [&](const ParsedOptions& options) {
                directories.assign(options.operands.begin(), options.operands.end());
            });
        if (answered) return *answered;

        std::map<std::string, std::vector<CallResults>> calls;  // by benchmark, in file order
        // The map sorts its keys, so this list keeps the order in which the benchmarks were first
        // met, and the report follows it.
        std::vector<std::string> names;
        for (const auto& directory : directories) {
            if (!std::filesystem::is_directory(directory)) {
                complain(directory.string() + ": not a directory");
                return 2;
            }
            ReportInputs inputs = readReportInputs(directory);
            // Every problem of this directory is printed before the return, so the user sees them
            // together; later directories are not read.
            for (const auto& problem : inputs.problems) complain(problem);
            if (!inputs.problems.empty()) return 2;
            if (inputs.benchmarks.empty()) {
                complain(directory.string() + ": no results of a study");
                return 2;
            }
            // Results without a recorded machine fall back on the processor count of the machine
            // that runs this program.
            const int nbProcessors =
                inputs.recordedMachine ? inputs.recordedMachine->nbProcessors : processorCount();
            const std::optional<RunConditions> conditions =
                inputs.recordedMachine ? inputs.recordedMachine->conditions : std::nullopt;
            const double settledWithin = unsettledBoundOf(conditions);
            // Zero stands for results that carry no record of the study's settings.
            const int maxRuns = conditions && conditions->study ? conditions->study->maxRuns : 0;
            for (auto& results : inputs.benchmarks) {
                // This lookup has to come before the next statement, where operator[] creates the
                // entry and the name would no longer look new.
                if (calls.find(results.name) == calls.end()) names.push_back(results.name);
                // The key is looked up before the argument is built, an order C++17 guarantees, so
                // results.name is read before results is moved from.
                calls[results.name].push_back(
                    {std::move(results), nbProcessors, settledWithin, maxRuns});
            }
        }

        // Once false it stays false, yet the loop goes on so that every benchmark is printed. A
        // count without intervals has nothing to judge and leaves it unchanged.
        bool kept = true;
        for (const auto& name : names) {
            const BenchmarkCoverage coverage = intervalCoverage(calls[name]);
            std::cout << coverageText(coverage);
            for (const CoverageCount* count : {&coverage.allCells, &coverage.twoThreadCells})
                if (count->nbIntervals > 0 &&
                    (!count->keepsPromise() || count->nbSettledAboveIdeal > 0))
                    kept = false;
        }
        // Flushed inside the lambda, so that an OutputError raised here reaches
        // withFailuresReported and ends in status 1.
        flushConsole();
        return kept ? 0 : 1;
    });
}
