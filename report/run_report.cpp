#include "report/run_report.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "harness/console_output.h"
#include "harness/output_error.h"
#include "report/charts.h"
#include "report/input_error.h"
#include "report/processor_count.h"
#include "report/recorded_machine.h"
#include "report/result_tables.h"
#include "report/summary_text.h"
#include "report/timed_runs.h"

namespace {

constexpr const char* programName = "omp-speedup-report";
constexpr const char* usage = "usage: omp-speedup-report [DIR]";

struct Inputs {
    std::vector<BenchmarkResults> benchmarks;
    std::optional<std::filesystem::path> runsFile;
    std::optional<Machine> recordedMachine;
    std::vector<std::string> problems;
};

// Everything is read and checked before anything is printed, so a broken file
// never yields half a report.
Inputs readInputs(const std::filesystem::path& directory) {
    Inputs inputs;
    std::optional<std::vector<RecordedRun>> runs;
    using Reader = BenchmarkResults (*)(const std::filesystem::path&);
    for (const Reader read : {Reader{&readVectorResults}, Reader{&readPiResults}}) {
        try {
            inputs.benchmarks.push_back(read(directory));
        } catch (const InputError& error) {
            inputs.problems.push_back(error.what());
        }
    }
    try {
        runs = readTimedRuns(directory);
    } catch (const InputError& error) {
        inputs.problems.push_back(error.what());
    }
    try {
        inputs.recordedMachine = readRecordedMachine(directory);
    } catch (const InputError& error) {
        inputs.problems.push_back(error.what());
    }
    if (runs) {
        inputs.runsFile = directory / "out_runs.csv";
        for (auto& results : inputs.benchmarks) {
            try {
                attachRuns(results, *runs, *inputs.runsFile);
            } catch (const InputError& error) {
                inputs.problems.push_back(error.what());
            }
        }
    }
    return inputs;
}

std::string chartsLine(const std::vector<std::string>& files, const std::filesystem::path& dir) {
    std::string line = "charts:";
    for (const auto& file : files) line += " " + file;
    return line + " in " + (dir.empty() ? std::string("the current directory") : dir.string());
}

}  // namespace

int runReport(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
        std::cout << usage << "\n"
                  << "Summarises out_vector.csv, out_pi.csv and, when present, out_runs.csv "
                     "and out_environment.txt in DIR (default: the current directory) and "
                     "draws their charts there.\n";
        return 0;
    }
    if (argc > 2) {
        std::cerr << programName << ": expected at most one argument\n" << usage << "\n";
        return 2;
    }
    const std::filesystem::path directory = argc == 2 ? argv[1] : "";
    std::error_code error;
    if (!directory.empty() && !std::filesystem::is_directory(directory, error)) {
        std::cerr << programName << ": " << directory.string() << ": not a directory\n";
        return 2;
    }

    Inputs inputs = readInputs(directory);
    if (!inputs.problems.empty()) {
        for (const auto& problem : inputs.problems)
            std::cerr << programName << ": " << problem << "\n";
        return 2;
    }

    // Results are often read on another machine than the one that measured
    // them: its own record of the processors comes first.
    const Machine machine =
        inputs.recordedMachine ? *inputs.recordedMachine : Machine{processorCount(), {}, {}};
    try {
        writeSummary(std::cout, inputs.benchmarks, machine, inputs.runsFile);
        std::cout << "\n";
        // The summary is out before gnuplot takes its time.
        flushConsole();
        const std::vector<std::string> charts =
            drawCharts(inputs.benchmarks, machine.nbProcessors, directory);
        if (charts.empty()) {
            std::cout << "charts need gnuplot: sudo apt-get install gnuplot-nox\n";
        } else {
            std::cout << chartsLine(charts, directory) << "\n";
        }
        flushConsole();
    } catch (const ChartError& failure) {
        std::cerr << programName << ": " << failure.what() << "\n";
        return 1;
    } catch (const OutputError& failure) {
        std::cerr << programName << ": " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
