#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/scratch_directory.h"

// What to start: the program, its arguments, where, and changes to the
// environment the test process itself runs with.
struct ProcessSpec {
    std::string program;
    std::vector<std::string> arguments;
    std::filesystem::path workingDirectory;
    std::vector<std::pair<std::string, std::string>> setEnvironment;
    std::vector<std::string> unsetEnvironment;
};

// Where the child's standard input comes from.
enum class StandardInput { null, terminal };

struct ProcessOutcome {
    bool exited = false;    // ended through exit(), not a signal
    int exitStatus = -1;    // when exited
    int signal = 0;         // when killed by a signal
    bool timedOut = false;  // the test gave up waiting and killed it
    std::string out;
    std::string err;
};

// A child process whose standard output and error go to files, so that a test
// can look at them while it runs and after it ends.
class Subprocess {
public:
    explicit Subprocess(const ProcessSpec& spec, StandardInput input = StandardInput::null);
    ~Subprocess();
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    // Waits for the end, killing the child if it outlives the timeout.
    ProcessOutcome wait(std::chrono::milliseconds timeout);

    // Polls until the standard output contains text; false when the child
    // ended or the timeout passed first.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout);

    bool running();
    void kill(int signal);
    void typeOnTerminal(const std::string& keys);
    std::string outputSoFar() const;

private:
    bool reap(bool block);

    ScratchDirectory captureDirectory;
    pid_t pid = -1;
    int terminalMaster = -1;
    bool ended = false;
    int waitStatus = 0;
};

// Starts, waits and collects in one call.
ProcessOutcome runProcess(const ProcessSpec& spec,
                          std::chrono::milliseconds timeout = std::chrono::minutes(2));
