#include "harness/setting_child.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "harness/interrupt_request.h"
#include "harness/process_restart.h"

extern char** environ;

namespace {

// The channel's ends in the started process: above the standard streams, at
// numbers the environment names.
constexpr int childTurnsEnd = 3;
constexpr int childRequestsEnd = 4;
constexpr const char* channelVariable = "OMP_SPEEDUP_TURNS";
constexpr const char* settingVariable = "OMP_SPEEDUP_SETTING";

std::string systemReason(const std::string& what) { return what + ": " + std::strerror(errno); }

// An end kept away from the numbers the started process receives the channel
// at, and from every process started later: a sibling holding this one's end
// would keep its end from being seen.
int highCloseOnExec(int fd) {
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    if (moved < 0) throw std::runtime_error(systemReason("cannot set up a setting's channel"));
    return moved;
}

void closeIfOpen(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

bool startsWith(const char* entry, const std::string& nameIs) {
    return std::strncmp(entry, nameIs.c_str(), nameIs.size()) == 0;
}

}  // namespace

const char* settingChildrenUnavailableReason() { return ""; }

struct SettingChild::Platform {
    pid_t pid = -1;
    int turns = -1;     // the study writes go and stop here
    int requests = -1;  // and reads the process's requests here
    std::string pending;
    bool reaped = false;
    bool held = false;
    int status = 0;
};

SettingChild::SettingChild(const std::vector<std::string>& arguments,
                           const std::vector<std::pair<std::string, std::string>>& variables,
                           int settingIndex)
    : platform(std::make_unique<Platform>()) {
    int turns[2];
    int requests[2];
    if (pipe(turns) != 0)
        throw std::runtime_error(systemReason("cannot set up a setting's channel"));
    if (pipe(requests) != 0) {
        close(turns[0]);
        close(turns[1]);
        throw std::runtime_error(systemReason("cannot set up a setting's channel"));
    }
    for (int* end : {&turns[0], &turns[1], &requests[0], &requests[1]})
        *end = highCloseOnExec(*end);

    letChildrenUseEveryProcessor();
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        throw std::runtime_error(systemReason("cannot find this program's executable"));
    path[length] = '\0';

    std::vector<std::string> words{path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    std::vector<std::pair<std::string, std::string>> set = variables;
    set.emplace_back(channelVariable,
                     std::to_string(childTurnsEnd) + "," + std::to_string(childRequestsEnd));
    set.emplace_back(settingVariable, std::to_string(settingIndex));
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        bool replaced = false;
        for (const auto& variable : set)
            replaced = replaced || startsWith(*entry, variable.first + "=");
        if (!replaced) entries.emplace_back(*entry);
    }
    for (const auto& [name, value] : set)
        if (!value.empty()) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, turns[0], childTurnsEnd);
    posix_spawn_file_actions_adddup2(&files, requests[1], childRequestsEnd);
    // A process group of its own: a terminal's Ctrl-C reaches the study alone,
    // which passes it on to the one process whose run it was and tells the
    // others to stop, so that each ends between runs.
    posix_spawnattr_t spawn;
    posix_spawnattr_init(&spawn);
    posix_spawnattr_setpgroup(&spawn, 0);
    posix_spawnattr_setflags(&spawn, POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, path, &files, &spawn, argv.data(), envp.data());
    posix_spawnattr_destroy(&spawn);
    posix_spawn_file_actions_destroy(&files);
    close(turns[0]);
    close(requests[1]);
    if (error != 0) {
        close(turns[1]);
        close(requests[0]);
        throw std::runtime_error(std::string("cannot start ") + path + ": " + std::strerror(error));
    }
    platform->pid = pid;
    platform->turns = turns[1];
    platform->requests = requests[0];
}

SettingChild::~SettingChild() {
    closeIfOpen(platform->turns);
    closeIfOpen(platform->requests);
    if (!platform->reaped) wait();
}

SettingChild::Request SettingChild::awaitRequest(long long& phase, int waitMilliseconds) {
    for (;;) {
        const std::size_t lineEnd = platform->pending.find('\n');
        if (lineEnd != std::string::npos) {
            const std::string line = platform->pending.substr(0, lineEnd);
            platform->pending.erase(0, lineEnd + 1);
            if (line.rfind("turn ", 0) == 0) {
                phase = std::atoll(line.c_str() + 5);
                return Request::turn;
            }
            continue;
        }
        if (platform->requests < 0) return Request::ended;
        pollfd ready{platform->requests, POLLIN, 0};
        const int nbReady = poll(&ready, 1, waitMilliseconds);
        if (nbReady == 0 || (nbReady < 0 && errno == EINTR)) return Request::stopAsked;
        char buffer[256];
        const ssize_t nbRead = read(platform->requests, buffer, sizeof buffer);
        if (nbRead < 0 && errno == EINTR) return Request::stopAsked;
        if (nbRead <= 0) {
            closeIfOpen(platform->requests);
            return Request::ended;
        }
        platform->pending.append(buffer, static_cast<std::size_t>(nbRead));
    }
}

void SettingChild::answer(bool go) {
    release();
    if (platform->turns < 0) return;
    const char word = go ? 'g' : 's';
    // A process that has ended meanwhile finds its end on its own: EPIPE
    // (SIGPIPE is ignored) says nothing more.
    while (write(platform->turns, &word, 1) < 0 && errno == EINTR) {
    }
    if (!go) closeIfOpen(platform->turns);
}

void SettingChild::hold() {
    if (!platform->reaped && !platform->held) platform->held = kill(platform->pid, SIGSTOP) == 0;
}

void SettingChild::release() {
    if (platform->held) kill(platform->pid, SIGCONT);
    platform->held = false;
}

void SettingChild::forward(int signal) {
    if (!platform->reaped) kill(platform->pid, signal);
}

int SettingChild::wait() {
    if (platform->reaped) return platform->status;
    release();
    closeIfOpen(platform->turns);
    int status = 0;
    while (waitpid(platform->pid, &status, 0) < 0) {
        if (errno != EINTR) {
            status = 0;
            break;
        }
    }
    platform->reaped = true;
    platform->status = WIFEXITED(status)     ? WEXITSTATUS(status)
                       : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                             : 1;
    return platform->status;
}

namespace {

class PipeTurnChannel : public TurnChannel {
public:
    PipeTurnChannel(int turns, int requests) : turns(turns), requests(requests) {}
    ~PipeTurnChannel() override {
        close(turns);
        close(requests);
    }

    bool takeTurn(long long phase) override {
        if (ended) return false;
        const std::string request = "turn " + std::to_string(phase) + "\n";
        if (write(requests, request.data(), request.size()) !=
            static_cast<ssize_t>(request.size())) {
            ended = true;
            return false;
        }
        char answer = 0;
        for (;;) {
            const ssize_t nbRead = read(turns, &answer, 1);
            if (nbRead == 1) break;
            // A request to end that came while it waited: the process ends
            // here, between its runs, as it would alone.
            if (nbRead < 0 && errno == EINTR && !interruptRequested()) continue;
            ended = true;
            return false;
        }
        ended = answer != 'g';
        return !ended;
    }

private:
    int turns;
    int requests;
    bool ended = false;
};

}  // namespace

std::unique_ptr<TurnChannel> takeTurnChannel(int& settingIndex) {
    const char* channel = std::getenv(channelVariable);
    const char* setting = std::getenv(settingVariable);
    if (channel == nullptr || setting == nullptr) return nullptr;
    settingIndex = std::atoi(setting);
    unsetenv(channelVariable);
    unsetenv(settingVariable);
#if defined(__linux__)
    // Held still between its turns, this process would stay stopped for good
    // if the study died then: the system hangs up on an orphaned process
    // group only where no process of the session adopts it. Continued when
    // the study dies, it finds the channel closed and ends between its runs.
    prctl(PR_SET_PDEATHSIG, SIGCONT);
#endif
    // Whatever this process starts (a command of a study) must not hold the
    // channel open after this process has ended.
    fcntl(childTurnsEnd, F_SETFD, FD_CLOEXEC);
    fcntl(childRequestsEnd, F_SETFD, FD_CLOEXEC);
    return std::make_unique<PipeTurnChannel>(childTurnsEnd, childRequestsEnd);
}
