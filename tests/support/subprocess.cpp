#include "tests/support/subprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "tests/support/csv_lines.h"

extern char** environ;

namespace {

// The child's environment, built before fork: only async-signal-safe calls are
// allowed between fork and exec in a process that may have OpenMP threads.
std::vector<std::string> childEnvironment(const ProcessSpec& spec) {
    std::vector<std::string> entries;
    auto overridden = [&spec](const std::string& entry) {
        const std::string name = entry.substr(0, entry.find('='));
        for (const auto& unset : spec.unsetEnvironment)
            if (unset == name) return true;
        for (const auto& set : spec.setEnvironment)
            if (set.first == name) return true;
        return false;
    };
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!overridden(*entry)) entries.emplace_back(*entry);
    for (const auto& set : spec.setEnvironment) entries.push_back(set.first + "=" + set.second);
    return entries;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (auto& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

[[noreturn]] void failInChild(const char* what) {
    const char* reason = std::strerror(errno);
    const ssize_t a = write(STDERR_FILENO, what, std::strlen(what));
    const ssize_t b = write(STDERR_FILENO, reason, std::strlen(reason));
    (void)a;
    (void)b;
    _exit(127);
}

}  // namespace

Subprocess::Subprocess(const ProcessSpec& spec, StandardInput input) {
    std::vector<std::string> argumentStrings{spec.program};
    argumentStrings.insert(argumentStrings.end(), spec.arguments.begin(), spec.arguments.end());
    std::vector<std::string> environmentStrings = childEnvironment(spec);
    std::vector<char*> argv = pointers(argumentStrings);
    std::vector<char*> envp = pointers(environmentStrings);
    const std::string outPath = (captureDirectory / "stdout").string();
    const std::string errPath = (captureDirectory / "stderr").string();
    const std::string directory =
        spec.workingDirectory.empty() ? std::string(".") : spec.workingDirectory.string();

    std::string terminalName;
    if (input == StandardInput::terminal) {
        terminalMaster = posix_openpt(O_RDWR | O_NOCTTY);
        if (terminalMaster < 0 || grantpt(terminalMaster) != 0 || unlockpt(terminalMaster) != 0)
            throw std::system_error(errno, std::generic_category(), "posix_openpt");
        terminalName = ptsname(terminalMaster);
    }

    pid = fork();
    if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
    if (pid == 0) {
        const int in = input == StandardInput::terminal ? open(terminalName.c_str(), O_RDWR)
                                                        : open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) failInChild("cannot open standard streams: ");
        if (input == StandardInput::terminal) setsid();
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        if (chdir(directory.c_str()) != 0) failInChild("chdir: ");
        execve(argv[0], argv.data(), envp.data());
        failInChild("execve: ");
    }
}

Subprocess::~Subprocess() {
    if (!ended) {
        kill(SIGKILL);
        reap(true);
    }
    if (terminalMaster >= 0) close(terminalMaster);
}

bool Subprocess::reap(bool block) {
    if (ended) return true;
    const pid_t done = waitpid(pid, &waitStatus, block ? 0 : WNOHANG);
    if (done == pid) ended = true;
    return ended;
}

bool Subprocess::running() { return !reap(false); }

void Subprocess::kill(int signal) {
    if (!ended) ::kill(pid, signal);
}

void Subprocess::typeOnTerminal(const std::string& keys) {
    if (terminalMaster < 0) throw std::logic_error("standard input is not a terminal");
    const ssize_t written = write(terminalMaster, keys.data(), keys.size());
    if (written != static_cast<ssize_t>(keys.size()))
        throw std::system_error(errno, std::generic_category(), "write to terminal");
}

std::string Subprocess::outputSoFar() const {
    // The child may not have opened its output yet.
    if (!std::filesystem::exists(captureDirectory / "stdout")) return "";
    return readFile(captureDirectory / "stdout");
}

bool Subprocess::waitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (outputSoFar().find(text) != std::string::npos) return true;
        if (!running()) return outputSoFar().find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

ProcessOutcome Subprocess::wait(std::chrono::milliseconds timeout) {
    ProcessOutcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!reap(false)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            outcome.timedOut = true;
            kill(SIGKILL);
            reap(true);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    outcome.exited = WIFEXITED(waitStatus);
    if (outcome.exited) outcome.exitStatus = WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) outcome.signal = WTERMSIG(waitStatus);
    outcome.out = readFile(captureDirectory / "stdout");
    outcome.err = readFile(captureDirectory / "stderr");
    return outcome;
}

ProcessOutcome runProcess(const ProcessSpec& spec, std::chrono::milliseconds timeout) {
    Subprocess process(spec);
    return process.wait(timeout);
}
