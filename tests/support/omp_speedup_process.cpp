/*
 * Starts the real programs for the tests, each with a limit of two minutes, and sorts the lines
 * they write to standard error. Indented lines belong to the environment block; the others, less
 * the headings and the stall notices, are messages, which can be narrowed further to leave out the
 * OpenMP runtime's.
 */
#include "tests/support/omp_speedup_process.h"

#include <chrono>

#include "tests/support/csv_lines.h"

ProcessOutcome runOmpSpeedupIn(const std::filesystem::path& directory,
                               std::vector<std::string> arguments,
                               std::vector<std::pair<std::string, std::string>> environment) {
    return runProcess(
        ProcessSpec{OMP_SPEEDUP_EXE, std::move(arguments), directory, std::move(environment), {}},
        std::chrono::minutes(2));
}

ProcessSpec smallSweepIn(const std::filesystem::path& directory) {
    return ProcessSpec{OMP_SPEEDUP_SWEEP_EXE,
                       {"--sizes", "1000", "--threads", "2", "--runs", "1"},
                       directory,
                       {},
                       {}};
}

ProcessOutcome runSmallSweepIn(const std::filesystem::path& directory,
                               std::vector<std::pair<std::string, std::string>> environment) {
    ProcessSpec spec = smallSweepIn(directory);
    spec.setEnvironment = std::move(environment);
    return runProcess(spec, std::chrono::minutes(2));
}

std::vector<std::string> messages(const std::string& err) {
    std::vector<std::string> result;
    // rfind from position 0 tests only the start of the line, while " stalled: " may stand
    // anywhere in it.
    for (const auto& line : splitLines(err))
        if (line != "omp-speedup environment:" && line != "omp-speedup-sweep environment:" &&
            line.rfind("  ", 0) != 0 && line.find(" stalled: ") == std::string::npos)
            result.push_back(line);
    return result;
}

std::vector<std::string> programMessages(const std::string& err) {
    std::vector<std::string> result;
    for (const auto& line : messages(err))
        if (line.rfind("OMP: ", 0) != 0) result.push_back(line);
    return result;
}

std::vector<std::string> environmentBlock(const std::string& err) {
    std::vector<std::string> result;
    // Only the first two spaces are cut, so a line indented by four keeps two.
    for (const auto& line : splitLines(err))
        if (line.rfind("  ", 0) == 0) result.push_back(line.substr(2));
    return result;
}
