#include "harness/command_process.h"

#include <fcntl.h>
#include <omp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "harness/interrupt_request.h"
#include "harness/output_error.h"
#include "harness/printable_text.h"
#include "harness/process_restart.h"

extern char** environ;

namespace {

constexpr const char* ompNumThreads = "OMP_NUM_THREADS";

// Our environment but for OMP_NUM_THREADS, which is the team's.
std::vector<std::string> teamEnvironment(int nbThreads) {
    std::vector<std::string> variables;
    const std::string prefix = std::string(ompNumThreads) + "=";
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0)
            variables.emplace_back(*entry);
    variables.push_back(prefix + std::to_string(nbThreads));
    return variables;
}

double seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

// The process descriptor of a child, whose readiness says that it ended, so
// that a time limit costs the run no polling; -1 where the kernel has none.
int childDescriptor(pid_t child) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, child, 0));
#else
    (void)child;
    return -1;
#endif
}

}  // namespace

struct CommandProcess::Platform {
    int output = -1;
    struct Environment {
        std::vector<std::string> variables;
        std::vector<char*> pointers;
    };
    std::map<int, Environment> environments;

    char** environmentFor(int nbThreads) {
        auto found = environments.find(nbThreads);
        if (found == environments.end()) {
            Environment& made = environments[nbThreads];
            made.variables = teamEnvironment(nbThreads);
            for (std::string& variable : made.variables) made.pointers.push_back(variable.data());
            made.pointers.push_back(nullptr);
            found = environments.find(nbThreads);
        }
        return found->second.pointers.data();
    }
};

const char* commandsUnavailableReason() { return ""; }

const char* commandShell() { return "/bin/sh -c"; }

std::vector<std::string> shellWords(const std::string& text) { return {"/bin/sh", "-c", text}; }

std::string signalDescription(int signal) {
    const char* words = strsignal(signal);
    return words != nullptr ? words : "signal " + std::to_string(signal);
}

CommandProcess::CommandProcess(const std::string& outputFile, double timeoutSeconds,
                               const std::string& workingDirectory)
    : platform(std::make_unique<Platform>()),
      timeoutSeconds(timeoutSeconds),
      workingDirectory(workingDirectory) {
    const std::string file = outputFile.empty() ? "/dev/null" : outputFile;
    // Appending: the runs follow one another in the file, whatever a command
    // does with its own offset. O_NONBLOCK: opening a named pipe for writing
    // would wait, past any Ctrl-C, for a reader that may never come.
    platform->output =
        open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0666);
    const int error = errno;
    struct stat status {};
    const bool opened = platform->output >= 0;
    const bool statusRead =
        opened ? fstat(platform->output, &status) == 0 : stat(file.c_str(), &status) == 0;
    if (statusRead && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode))) {
        if (platform->output >= 0) close(platform->output);
        throw OutputError("cannot use " + escapedControls(file) +
                          " for the command's output: a named pipe or socket, not a file");
    }
    if (platform->output < 0)
        throw OutputError("cannot open " + escapedControls(file) +
                          " for the command's output: " + std::strerror(error));
    // The command writes as to any file, waiting where a device makes it.
    fcntl(platform->output, F_SETFL, fcntl(platform->output, F_GETFL) & ~O_NONBLOCK);
    letChildrenUseEveryProcessor();
}

CommandProcess::~CommandProcess() { close(platform->output); }

void CommandProcess::setWords(std::vector<std::string> newWords) { words = std::move(newWords); }

namespace {

// Frees the spawn attributes whatever happens.
struct SpawnSetup {
    SpawnSetup() {
        posix_spawn_file_actions_init(&files);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
};

// Ends the child's whole group and reaps the child. The group's number
// cannot have passed to anyone else: the child, unreaped until here, still
// holds it, so the kill reaches only what the command started (background
// processes that outlived it, too). Nothing may kill the group once the
// child is reaped.
int endGroup(pid_t child, rusage& usage) {
    kill(-child, SIGKILL);
    kill(child, SIGKILL);
    endGroupOnInterrupt(0);
    int status = 0;
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    return status;
}

// 1 when the child has ended or stopped (left unreaped: WNOWAIT), 0 when not
// yet, -1 with errno when it cannot be waited for. WSTOPPED: a command
// stopped by the terminal (SIGTTIN, SIGTTOU, SIGTSTP) or SIGSTOP would
// otherwise be waited for for ever, since nobody continues it.
int childChanged(pid_t child, bool block, siginfo_t& info) {
    info = siginfo_t{};
    const int options = WEXITED | WSTOPPED | WNOWAIT | (block ? 0 : WNOHANG);
    if (waitid(P_PID, static_cast<id_t>(child), &info, options) != 0) return -1;
    return info.si_pid == child ? 1 : 0;
}

// The child cannot be waited for (SIGCHLD ignored, say): ended rather than
// left to run unseen.
[[noreturn]] void failedWait(pid_t child, const std::string& program) {
    const std::string reason = std::strerror(errno);
    kill(-child, SIGKILL);
    kill(child, SIGKILL);
    endGroupOnInterrupt(0);
    throw CommandStartError("cannot wait for " + program + ": " + reason);
}

}  // namespace

CommandEnd CommandProcess::run(int nbThreads) {
    char** environment = platform->environmentFor(nbThreads);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.files, platform->output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&setup.files, platform->output, STDERR_FILENO);
    if (!workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&setup.files, workingDirectory.c_str());
    // A group of its own, so that a timeout or Ctrl-C ends whatever it started
    // too, and the terminal's Ctrl-C comes to the study, which ends it.
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ})
        sigaddset(&defaults, signal);
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setflags(
        &setup.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const auto started = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int error =
        posix_spawnp(&child, argv[0], &setup.files, &setup.attributes, argv.data(), environment);
    if (error != 0)
        throw CommandStartError("cannot start " + words[0] + ": " + std::strerror(error));
    endGroupOnInterrupt(child);

    CommandEnd end;
    rusage usage{};
    siginfo_t info{};
    const bool timeLimited = timeoutSeconds > 0;
    const auto deadline = started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        std::chrono::duration<double>(timeoutSeconds));
    const int descriptor = timeLimited ? childDescriptor(child) : -1;
    for (;;) {
        if (interruptRequested()) {
            end.kind = CommandEnd::Kind::interrupted;
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (timeLimited && now >= deadline) {
            end.kind = CommandEnd::Kind::timedOut;
            break;
        }
        if (timeLimited) {
            // Wait for the end or the deadline, then look; without a process
            // descriptor, in steps of a millisecond.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
            if (descriptor >= 0) {
                pollfd ready{descriptor, POLLIN, 0};
                poll(&ready, 1, static_cast<int>(std::min<long long>(left, 1000)));
            }
            const int changed = childChanged(child, false, info);
            if (changed > 0) break;
            if (changed < 0 && errno != EINTR) failedWait(child, words[0]);
            if (descriptor < 0) {
                const timespec step{0, 1000000};
                nanosleep(&step, nullptr);
            }
            continue;
        }
        // A request to end breaks the wait (the handler does not restart it,
        // and ends the command).
        const int changed = childChanged(child, true, info);
        if (changed > 0) break;
        if (changed < 0 && errno != EINTR) failedWait(child, words[0]);
    }
    if (descriptor >= 0) close(descriptor);
    // However it ended, nothing of it outlives the run.
    const int status = endGroup(child, usage);
    // A request may have ended the command itself, from its handler.
    if (end.kind == CommandEnd::Kind::exited && interruptRequested())
        end.kind = CommandEnd::Kind::interrupted;
    if (end.kind == CommandEnd::Kind::exited && info.si_code == CLD_STOPPED) {
        end.kind = CommandEnd::Kind::stopped;
        end.value = info.si_status;
    } else if (end.kind == CommandEnd::Kind::exited) {
        if (WIFSIGNALED(status)) {
            end.kind = CommandEnd::Kind::signalled;
            end.value = WTERMSIG(status);
        } else {
            end.value = WEXITSTATUS(status);
        }
    }
    end.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    end.involuntarySwitches = static_cast<long long>(usage.ru_nivcsw);
    return end;
}
