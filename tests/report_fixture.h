#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/subprocess.h"

// tests/data/report: three sizes and teams of 2 to 4 threads, with five runs
// per measurement, serial ones included; each row is the median of its runs,
// and every pi measurement has one stalled run. No vector team beats the
// serial run, the pi speed-up levels off at 3 threads. Its out_environment.txt,
// which records 8 processors, is left out: copyEnvironmentFixture adds it.
//
// tests/data/report_one_serial_run: the same figures as a run before medians
// wrote them: one serial run per size, each row the mean of its runs.
inline void copyReportFixture(const std::filesystem::path& directory,
                              const char* fixture = "report") {
    std::filesystem::create_directories(directory);
    for (const char* name : {"out_vector.csv", "out_pi.csv", "out_runs.csv"}) {
        std::filesystem::copy_file(std::filesystem::path(OMP_SPEEDUP_TEST_DATA) / fixture / name,
                                   directory / name);
    }
}

inline void copyEnvironmentFixture(const std::filesystem::path& directory) {
    std::filesystem::copy_file(
        std::filesystem::path(OMP_SPEEDUP_TEST_DATA) / "report" / "out_environment.txt",
        directory / "out_environment.txt");
}

inline ProcessOutcome runReportIn(
    const std::filesystem::path& workingDirectory, std::vector<std::string> arguments,
    std::vector<std::pair<std::string, std::string>> environment = {}) {
    return runProcess(ProcessSpec{OMP_SPEEDUP_REPORT_EXE,
                                  std::move(arguments),
                                  workingDirectory,
                                  std::move(environment),
                                  {}},
                      std::chrono::minutes(1));
}
