/*
 * Finds a program on PATH, and runs one to its end or a time limit while collecting its output and
 * errors through a single pipe. runProgram starts the child in its own process group, then
 * alternates between asking whether it has ended and draining the pipe, and finally kills the
 * group and reaps the child. Stop signals reach that loop through a flag the handler sets, shared
 * by the whole process, so runs must not overlap.
 */
#include "harness/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace {

// The regular-file test keeps out directories, whose execute permission only means they may be
// searched. stat follows links, so a link to a program counts.
bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// Frees the spawn attributes whatever happens.
struct FileActions {
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t actions;
};

struct SpawnAttributes {
    SpawnAttributes() { posix_spawnattr_init(&attributes); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    posix_spawnattr_t attributes;
};

// Owns one file descriptor, -1 meaning none. It cannot be copied: two owners would close the same
// number twice, by then perhaps another file's.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd; }
    void reset() {
        if (fd >= 0) close(fd);
        fd = -1;
    }

private:
    int fd;
};

const int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// The latest stop signal, 0 for none; of this type because a handler writes it while ordinary code
// reads it.
volatile sig_atomic_t stopSignal = 0;

extern "C" void noteStopSignal(int signal) { stopSignal = signal; }

// While the report waits, a stop signal is noted rather than obeyed at once,
// so that the child is ended and the temporary files are removed first.
class StopSignalsNoted {
public:
    StopSignalsNoted() {
        // A signal left over from an earlier run would end this one at once.
        stopSignal = 0;
        struct sigaction noted {};
        noted.sa_handler = noteStopSignal;
        sigemptyset(&noted.sa_mask);
        for (std::size_t i = 0; i < std::size(stopSignals); ++i) {
            sigaction(stopSignals[i], nullptr, &previous[i]);
            // A signal the report was started to ignore stays ignored.
            if (previous[i].sa_handler != SIG_IGN) sigaction(stopSignals[i], &noted, nullptr);
        }
    }
    ~StopSignalsNoted() {
        for (std::size_t i = 0; i < std::size(stopSignals); ++i)
            sigaction(stopSignals[i], &previous[i], nullptr);
    }
    StopSignalsNoted(const StopSignalsNoted&) = delete;
    StopSignalsNoted& operator=(const StopSignalsNoted&) = delete;

private:
    struct sigaction previous[std::size(stopSignals)];
};

// Keeps at most keptOutput bytes over the whole run and drops the rest. With a limit of 10 and 8
// bytes held, a chunk of 5 has room for 2, so 2 are added and outputCut is set. The inner min
// stops the unsigned subtraction from wrapping.
void keep(ProgramRun& run, const char* bytes, std::size_t count, std::size_t keptOutput) {
    const std::size_t room = keptOutput - std::min(keptOutput, run.output.size());
    run.output.append(bytes, std::min(room, count));
    if (count > room) run.outputCut = true;
}

// Reads what is there now; false once the writers have all closed the pipe.
bool readAvailable(int fd, ProgramRun& run, std::size_t keptOutput) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            keep(run, buffer, static_cast<std::size_t>(got), keptOutput);
            // Reading goes on past the limit too: a full pipe would block the child in its writes.
            continue;
        }
        if (got == 0) return false;
        if (errno == EINTR && stopSignal == 0) continue;
        // An empty pipe or a read broken by a stop signal leaves the pipe open for another round;
        // other errors count as closed.
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
}

}  // namespace

std::optional<std::filesystem::path> findProgramOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    const std::string directories = path;
    std::string::size_type begin = 0;
    for (;;) {
        // "/bin::/opt" gives entries starting at 0, 5 and 6, the middle one empty. At the last
        // entry colon is npos, and the length passed to substr still covers all that is left.
        const auto colon = directories.find(':', begin);
        std::string directory = directories.substr(begin, colon - begin);
        // An empty entry means the current directory, as for the shell.
        if (directory.empty()) directory = ".";
        const std::string candidate = directory + "/" + name;
        if (isExecutableFile(candidate)) return std::filesystem::path(candidate);
        if (colon == std::string::npos) return std::nullopt;
        begin = colon + 1;
    }
}

ProgramRun runProgram(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments,
                      std::chrono::milliseconds timeLimit, std::size_t keptOutput) {
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of words, which must not change or go away before the spawn.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int ends[2];
    if (pipe(ends) != 0) {
        throw std::runtime_error("cannot start " + words[0] + ": " + std::strerror(errno));
    }
    Descriptor reading(ends[0]);
    Descriptor writing(ends[1]);
    // The child keeps only the copies that dup2 makes on its standard output and error, which do
    // not inherit this flag.
    fcntl(reading.get(), F_SETFD, FD_CLOEXEC);
    fcntl(writing.get(), F_SETFD, FD_CLOEXEC);
    // readAvailable reads until the pipe is empty; a blocking read would wait there, past the
    // deadline.
    fcntl(reading.get(), F_SETFL, fcntl(reading.get(), F_GETFL) | O_NONBLOCK);

    FileActions files;
    posix_spawn_file_actions_addopen(&files.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&files.actions, writing.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&files.actions, writing.get(), STDERR_FILENO);
    // A group of its own, so that ending it ends whatever it started too; the
    // signals the report ignores or notes are the program's to handle afresh.
    SpawnAttributes spawn;
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int signal : stopSignals) sigaddset(&defaults, signal);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    // Group 0 means a new group numbered as the child, which is what kill(-child) relies on.
    posix_spawnattr_setpgroup(&spawn.attributes, 0);
    posix_spawnattr_setsigmask(&spawn.attributes, &none);
    posix_spawnattr_setsigdefault(&spawn.attributes, &defaults);
    posix_spawnattr_setflags(
        &spawn.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    StopSignalsNoted noted;
    pid_t child = 0;
    const int error = posix_spawn(&child, words[0].c_str(), &files.actions, &spawn.attributes,
                                  argv.data(), environ);
    // posix_spawn returns its error rather than setting errno.
    if (error != 0) {
        throw std::runtime_error("cannot start " + words[0] + ": " + std::strerror(error));
    }
    // While this process held a writing end, the pipe would never report its end.
    writing.reset();

    ProgramRun run;
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    bool pipeOpen = true;
    // The child is left unreaped until its group has been ended: meanwhile
    // its number cannot pass to another process.
    auto endGroup = [child, &words]() {
        kill(-child, SIGKILL);
        int status = 0;
        while (waitpid(child, &status, 0) < 0) {
            if (errno != EINTR) {
                throw std::runtime_error("cannot wait for " + words[0] + ": " +
                                         std::strerror(errno));
            }
        }
        return status;
    };
    for (;;) {
        siginfo_t info{};
        // WNOWAIT leaves the child unreaped. With WNOHANG, waitid also returns 0 when nothing has
        // ended, and si_pid then stays 0.
        if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == child) {
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        // The child's end is looked for first, so a program already finished at the deadline is
        // not reported as timed out.
        if (stopSignal != 0 || now >= deadline) {
            endGroup();
            if (stopSignal != 0) throw Interrupted(stopSignal);
            run.timedOut = true;
            return run;
        }
        // Short waits: the end of the child shows in waitid, not on the pipe,
        // which something it started may still hold open.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        // The added 1 makes up for rounding down: with 0.4 ms left the count is 0, and a wait of 0
        // would spin until the deadline. With 300 ms left the wait is cut to 50.
        const int wait = static_cast<int>(std::min<long long>(left.count() + 1, 50));
        if (pipeOpen) {
            pollfd ready{reading.get(), POLLIN, 0};
            if (poll(&ready, 1, wait) > 0) pipeOpen = readAvailable(reading.get(), run, keptOutput);
        } else {
            // A closed pipe would make poll return at once each time, so this only sleeps.
            poll(nullptr, 0, wait);
        }
    }
    // What the child wrote after the last look is still in the pipe.
    if (pipeOpen) readAvailable(reading.get(), run, keptOutput);
    // Whatever it started and left behind goes with it.
    const int status = endGroup();
    if (WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    } else {
        // Numbered as shells do: an end by SIGKILL, 9, gives 137.
        run.status = 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
    return run;
}
