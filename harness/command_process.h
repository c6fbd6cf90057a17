#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A command run whole, as a study of a user's program times it: started with
// OMP_NUM_THREADS set for the team, its standard input empty, its standard
// output and error into one file opened once for the whole study (never the
// study's own console), waited for until it ends or its time runs out.

// How one run of the command ended.
struct CommandEnd {
    enum class Kind { exited, signalled, stopped, timedOut, interrupted };
    Kind kind = Kind::exited;
    int value = 0;  // the exit status, or the signal that ended or stopped it
    // The processor time of the command and whatever it waited for (user and
    // system), and its involuntary context switches; negative where the
    // system does not say.
    double cpuSeconds = -1.0;
    long long involuntarySwitches = -1;

    bool succeeded() const { return kind == Kind::exited && value == 0; }
};

// The command could not be started at all: not found, not executable. The
// message names the program and the system's reason.
class CommandStartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What CommandEnd::cpuSeconds measures, for whoever reads the figures.
inline constexpr const char* commandCpuTimeSource =
    "user and system time of the command and of the processes it waited for (not of this "
    "program, which only waits)";

// The system's words for a signal ("Killed"), for a message.
std::string signalDescription(int signal);

// Why this build cannot run commands, or "" where it can.
const char* commandsUnavailableReason();

// The shell --shell hands a command's text to, as the environment file names
// it ("/bin/sh -c"), and the words that run a text through it.
const char* commandShell();
std::vector<std::string> shellWords(const std::string& text);

class CommandProcess {
public:
    // outputFile: where the command's output goes, opened (emptied) now;
    // "" for the null device. timeoutSeconds: how long a run may take, 0 for
    // as long as it likes. workingDirectory: where the command runs, "" for
    // ours. Throws OutputError when the file cannot be opened.
    CommandProcess(const std::string& outputFile, double timeoutSeconds,
                   const std::string& workingDirectory = "");
    ~CommandProcess();
    CommandProcess(const CommandProcess&) = delete;
    CommandProcess& operator=(const CommandProcess&) = delete;

    // The program and its arguments; a program without a '/' is looked up on
    // PATH (on Windows, where CreateProcess looks: the program's directory,
    // the current one, the system's, then PATH). Set outside the timed runs.
    void setWords(std::vector<std::string> words);

    // Runs the words with OMP_NUM_THREADS=nbThreads and waits for the end:
    // on a timeout, Ctrl-C (once catchInterrupts() has run) or a stop (a
    // signal such as SIGTTIN that waits for someone to continue it) the
    // command is ended. Whatever it started in its process group (on Windows,
    // its job) is ended with it, even when it exits by itself, and it is
    // reaped. The environment of a team is built on its first run, which a
    // study makes untimed. Throws CommandStartError.
    CommandEnd run(int nbThreads);

private:
    struct Platform;
    std::unique_ptr<Platform> platform;
    std::vector<std::string> words;
    double timeoutSeconds;
    std::string workingDirectory;
};
