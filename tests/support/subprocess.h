#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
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
    // When the tests run as root, the child runs as an unprivileged user, for
    // whom permissions hold (root writes where the mode bits say no). POSIX.
    bool withoutPrivileges = false;
};

// Where the child's standard input comes from: the null device, or a terminal
// the test types on (only where canProvideTerminal()).
enum class StandardInput { null, terminal };

// Where the child's standard output goes: a file the test reads, or a pipe
// whose reader has gone before the child starts.
enum class StandardOutput { captured, closedPipe };

// Whether this platform's Subprocess can give a child a terminal (POSIX
// pseudo-terminals); Windows consoles cannot be driven that way.
bool canProvideTerminal();

struct ProcessOutcome {
    bool exited = false;          // ended through exit(), not a signal (or a Windows exception)
    int exitStatus = -1;          // when exited
    int signal = 0;               // when killed by a signal, or by kill() on Windows
    bool timedOut = false;        // the test gave up waiting and killed it
    bool killedOutright = false;  // by killOutright() or, on POSIX, any SIGKILL
    std::string out;
    std::string err;
};

// A child process whose standard output and error go to files, so that a test
// can look at them while it runs and after it ends.
class Subprocess {
public:
    explicit Subprocess(const ProcessSpec& spec, StandardInput input = StandardInput::null,
                        StandardOutput output = StandardOutput::captured);
    ~Subprocess();
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    // Waits for the end, killing the child if it outlives the timeout.
    ProcessOutcome wait(std::chrono::milliseconds timeout);

    // Polls until the standard output contains text; false when the child
    // ended or the timeout passed first.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout);

    bool running();
    // Ends the child: with that signal on POSIX, outright on Windows.
    void kill(int signal);
    // Ends the child at once, as a power cut would: SIGKILL on POSIX,
    // TerminateProcess on Windows. Its outcome then shows killedOutright.
    void killOutright();
    void typeOnTerminal(const std::string& keys);
    std::string outputSoFar() const;

private:
    struct Child;  // the platform's hold on the child process

    // True once the child has ended; block waits for that.
    bool reap(bool block);
    // How the ended child ended: exited, exitStatus, signal.
    void describeEnd(ProcessOutcome& outcome) const;

    ScratchDirectory captureDirectory;
    std::unique_ptr<Child> child;
    bool ended = false;
};

// Starts, waits and collects in one call.
ProcessOutcome runProcess(const ProcessSpec& spec,
                          std::chrono::milliseconds timeout = std::chrono::minutes(2),
                          StandardOutput output = StandardOutput::captured);
