/*
 * Finds a program on PATH and runs it through POSIX calls without a shell. runProgram builds the
 * argument array, describes the child's three standard streams as spawn file actions, starts it,
 * and waits until it ends. The exit status or the signal that ended it comes back as one integer.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "report/child_process.h"

extern char** environ;

namespace {

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// Frees the spawn attributes whatever happens.
struct FileActions {
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
    // A copy would destroy the same actions a second time.
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t actions;
};

}  // namespace

std::optional<std::filesystem::path> findProgramOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    const std::string directories = path;
    std::string::size_type begin = 0;
    for (;;) {
        const auto colon = directories.find(':', begin);
        // For the last entry colon is npos, and the oversized length simply takes the rest of the
        // string.
        std::string directory = directories.substr(begin, colon - begin);
        // An empty entry means the current directory, as for the shell.
        if (directory.empty()) directory = ".";
        const std::string candidate = directory + "/" + name;
        if (isExecutableFile(candidate)) return std::filesystem::path(candidate);
        if (colon == std::string::npos) return std::nullopt;
        begin = colon + 1;
    }
}

int runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& outputFile) {
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of words, which must not change or go away before the
    // spawn.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    FileActions files;
    posix_spawn_file_actions_addopen(&files.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files.actions, STDOUT_FILENO, outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Actions run in the order they were added, so standard error joins the file just opened and
    // shares its write position.
    posix_spawn_file_actions_adddup2(&files.actions, STDOUT_FILENO, STDERR_FILENO);

    pid_t child = 0;
    // posix_spawn returns its error number, so errno is not consulted here.
    const int error =
        posix_spawn(&child, words[0].c_str(), &files.actions, nullptr, argv.data(), environ);
    if (error != 0) {
        throw std::runtime_error("cannot start " + words[0] + ": " + std::strerror(error));
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        // A signal handled by this process can interrupt the wait while the child still runs, so
        // the wait is repeated.
        if (errno != EINTR) {
            throw std::runtime_error("cannot wait for " + words[0] + ": " + std::strerror(errno));
        }
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // Follows the shell's convention: a child ended by signal 9 gives 137, which is never zero.
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
