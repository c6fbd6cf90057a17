#include "harness/command_process.h"

// The Windows build measures our own loops only: a command's team, process
// group and end are POSIX's here.
const char* commandsUnavailableReason() {
    return "this Windows build cannot run a command: use a POSIX build for --command";
}

std::string signalDescription(int signal) { return "signal " + std::to_string(signal); }

struct CommandProcess::Platform {};

CommandProcess::CommandProcess(const std::string& outputFile, double timeoutSeconds,
                               const std::string& workingDirectory)
    : platform(std::make_unique<Platform>()),
      timeoutSeconds(timeoutSeconds),
      workingDirectory(workingDirectory) {
    (void)outputFile;
    throw CommandStartError(commandsUnavailableReason());
}

CommandProcess::~CommandProcess() = default;

void CommandProcess::setWords(std::vector<std::string> newWords) { words = std::move(newWords); }

CommandEnd CommandProcess::run(int nbThreads) {
    (void)nbThreads;
    throw CommandStartError(commandsUnavailableReason());
}
