/*
 * Runs a child process on POSIX with fork and execve, its output going to files in
 * captureDirectory. The constructor prepares strings, terminal, user and pipe before the fork; the
 * child then only wires its streams, drops privileges, changes directory and executes. Afterwards
 * reap() stores the wait status and sets ended, which kill(), describeEnd() and the destructor
 * rely on. A failure after the fork does not throw in the test: it appears as exit status 127.
 */
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "tests/support/subprocess.h"

extern char** environ;

// terminalMaster stays -1 without a terminal, and waitStatus means something only once reap() has
// seen the end.
struct Subprocess::Child {
    pid_t pid = -1;
    int terminalMaster = -1;
    int waitStatus = 0;
};

namespace {

// The child's environment, built before fork: only async-signal-safe calls are
// allowed between fork and exec in a process that may have OpenMP threads.
std::vector<std::string> childEnvironment(const ProcessSpec& spec) {
    std::vector<std::string> entries;
    auto overridden = [&spec](const std::string& entry) {
        // "PATH=/bin" gives "PATH"; an entry without "=" is compared whole.
        const std::string name = entry.substr(0, entry.find('='));
        for (const auto& unset : spec.unsetEnvironment)
            if (unset == name) return true;
        for (const auto& set : spec.setEnvironment)
            if (set.first == name) return true;
        return false;
    };
    // Inherited entries that are to be set are left out too, so a name does not appear twice. A
    // name both unset and set ends up set.
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!overridden(*entry)) entries.emplace_back(*entry);
    for (const auto& set : spec.setEnvironment) entries.push_back(set.first + "=" + set.second);
    return entries;
}

// Builds the null-terminated array execve takes. The pointers lead into the given strings, which
// must outlive the result and stay unchanged.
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
    // _exit skips the exit handlers and stdio buffers copied from the test process, which exit()
    // would run and flush a second time.
    _exit(127);
}

// The user an unprivileged child runs as.
struct UnprivilegedUser {
    // These values stay when the system has no user called nobody.
    uid_t uid = 65534;
    gid_t gid = 65534;
};

UnprivilegedUser unprivilegedUser() {
    UnprivilegedUser user;
    if (const passwd* nobody = getpwnam("nobody")) {
        user.uid = nobody->pw_uid;
        user.gid = nobody->pw_gid;
    }
    return user;
}

// A pipe with no reader left: the first write to its other end fails.
int closedPipe() {
    int ends[2];
    if (pipe(ends) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    // Closed before the fork, so the child inherits no reading end that would keep the pipe alive.
    // The caller owns the end returned.
    close(ends[0]);
    return ends[1];
}

}  // namespace

bool canProvideTerminal() { return true; }

Subprocess::Subprocess(const ProcessSpec& spec, StandardInput input, StandardOutput output)
    : child(new Child) {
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
        // O_NOCTTY keeps the new terminal from becoming the test process's controlling terminal.
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        child->terminalMaster = master;
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            throw std::system_error(errno, std::generic_category(), "posix_openpt");
        terminalName = ptsname(master);
    }

    const bool dropPrivileges = spec.withoutPrivileges && geteuid() == 0;
    // Looked up before the fork, because getpwnam is not async-signal-safe.
    const UnprivilegedUser user = dropPrivileges ? unprivilegedUser() : UnprivilegedUser{};
    const int outputPipe = output == StandardOutput::closedPipe ? closedPipe() : -1;

    const pid_t pid = fork();
    if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
    if (pid == 0) {
        const int in = input == StandardInput::terminal ? open(terminalName.c_str(), O_RDWR)
                                                        : open("/dev/null", O_RDONLY);
        const int out = outputPipe >= 0 ? outputPipe
                                        : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Up to the dup2 calls a failure message goes to the test's own standard error; later ones
        // land in the captured file.
        if (in < 0 || out < 0 || err < 0) failInChild("cannot open standard streams: ");
        if (input == StandardInput::terminal) setsid();
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        // The child meets a closed pipe or a size limit the way a shell would
        // start it, whatever this test process ignores.
        signal(SIGPIPE, SIG_DFL);
        signal(SIGXFSZ, SIG_DFL);
        // The files are opened by now, since mkdtemp's directory admits only its owner. Groups go
        // first and the user last: after setuid the child would no longer have the right to change
        // its groups.
        if (dropPrivileges &&
            (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0)) {
            failInChild("dropping privileges: ");
        }
        // Done with the reduced privileges, so that user must be able to enter the directory. A
        // relative program path is resolved from here, and execve does not search PATH.
        if (chdir(directory.c_str()) != 0) failInChild("chdir: ");
        execve(argv[0], argv.data(), envp.data());
        failInChild("execve: ");
    }
    if (outputPipe >= 0) close(outputPipe);
    child->pid = pid;
}

// Kills and reaps a child still running, so that no zombie is left and it has stopped writing
// before captureDirectory is removed, which happens after this body.
Subprocess::~Subprocess() {
    if (!ended) {
        killOutright();
        reap(true);
    }
    if (child->terminalMaster >= 0) close(child->terminalMaster);
}

bool Subprocess::reap(bool block) {
    if (ended) return true;
    // With WNOHANG, waitpid returns 0 while the child runs. Once it returns the pid, that pid must
    // not be waited for again, hence the early return above.
    const pid_t done = waitpid(child->pid, &child->waitStatus, block ? 0 : WNOHANG);
    if (done == child->pid) ended = true;
    return ended;
}

void Subprocess::kill(int signal) {
    // A reaped pid may already belong to another process, so nothing is sent after the end.
    if (!ended) ::kill(child->pid, signal);
}

void Subprocess::killOutright() { kill(SIGKILL); }

void Subprocess::describeEnd(ProcessOutcome& outcome) const {
    // Exit status 3 gives exited, exitStatus 3 and signal 0; death by SIGKILL leaves exitStatus at
    // -1 and sets signal and killedOutright.
    outcome.exited = WIFEXITED(child->waitStatus);
    if (outcome.exited) outcome.exitStatus = WEXITSTATUS(child->waitStatus);
    if (WIFSIGNALED(child->waitStatus)) outcome.signal = WTERMSIG(child->waitStatus);
    outcome.killedOutright = outcome.signal == SIGKILL;
}

void Subprocess::typeOnTerminal(const std::string& keys) {
    if (child->terminalMaster < 0) throw std::logic_error("standard input is not a terminal");
    // Bytes written to the master side reach the child as typed input.
    const ssize_t written = write(child->terminalMaster, keys.data(), keys.size());
    if (written != static_cast<ssize_t>(keys.size()))
        throw std::system_error(errno, std::generic_category(), "write to terminal");
}
