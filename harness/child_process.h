#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Where the command interpreter would find a program of that name on PATH;
// nothing when there is none.
std::optional<std::filesystem::path> findProgramOnPath(const std::string& name);

struct ProgramRun {
    int status = 0;          // exit status; a program killed by a signal counts as a failure
    bool timedOut = false;   // it outlived its time and was ended
    std::string output;      // the start of what it wrote to standard output and error
    bool outputCut = false;  // it wrote more than that
};

// The report was asked to stop (a terminal's interrupt, a kill) while it
// waited; the program it waited for has been ended.
class Interrupted : public std::runtime_error {
public:
    explicit Interrupted(int signal)
        : std::runtime_error("interrupted by signal " + std::to_string(signal)), signal(signal) {}
    int signal;
};

// Runs a program with exactly these arguments, no shell in between, and waits
// for it, at most `timeLimit`: then it is ended, with whatever it started. Its
// standard input is empty; of its standard output and error, both read
// through one pipe, the first `keptOutput` bytes are kept and the rest is read
// and dropped, so that a chatty program neither stalls nor fills a disk.
// Throws std::runtime_error when it cannot be started, Interrupted when the
// report is asked to stop meanwhile.
ProgramRun runProgram(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments,
                      std::chrono::milliseconds timeLimit, std::size_t keptOutput);
