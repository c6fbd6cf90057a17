#include "programs/setting_study.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>

#include "harness/console_output.h"
#include "harness/interrupt_request.h"
#include "harness/output_error.h"
#include "harness/result_directory.h"
#include "harness/setting_child.h"
#include "harness/settings_index.h"
#include "harness/whole_file.h"
#include "programs/run_environment.h"
#include "programs/study_places.h"

namespace {

struct SettingProcess {
    std::unique_ptr<SettingChild> child;
    long long phase = 0;
    bool waiting = false;  // for the answer to its request
    bool ended = false;
    int status = 0;
};

// The study's directory, its index and an empty directory per setting,
// claimed against a second study; the working directory is left as it was, so
// that each setting's process reads the command line as it was meant.
std::unique_ptr<DirectoryLock> prepareStudyDirectory(const SweepCommand& command,
                                                     const SettingsIndex& index,
                                                     const char* programName) {
    const std::filesystem::path start = std::filesystem::current_path();
    enterOutDirectory(command.outDirectory);
    std::unique_ptr<DirectoryLock> lock =
        claimResultDirectory(programName, {settingsIndexFileName});
    for (const SettingsIndex::Entry& entry : index.settings) {
        std::error_code error;
        std::filesystem::create_directory(entry.directory, error);
        if (error)
            throw OutputError(entry.directory +
                              ": cannot make the setting's directory: " + error.message());
    }
    WholeFile(settingsIndexFileName).write(settingsIndexText(index));
    std::filesystem::current_path(start);
    return lock;
}

void sayTheSettings(const SettingsIndex& index, const SweepCommand& command,
                    const char* programName) {
    const std::string out = command.outDirectory.empty() ? "." : command.outDirectory;
    std::fprintf(stderr,
                 "%s: %zu settings, each in a process of its own, taking turns run by run; "
                 "each writes its results into its directory in %s:\n",
                 programName, index.settings.size(), out.c_str());
    for (const SettingsIndex::Entry& entry : index.settings)
        std::fprintf(stderr, "  %s  %s\n", entry.directory.c_str(),
                     settingText(entry.setting).c_str());
}

}  // namespace

int runSettingsStudy(const SweepCommand& command, const std::vector<std::string>& arguments,
                     const char* programName) {
    catchEndRequests();
    const SettingsIndex index = settingsIndexOf(command.axes);
    RunConditions conditions = gatherRunConditions(std::time(nullptr));
    conditions.study = studyConditionsOf(command);
    checkConsoleAtStart();
    const std::unique_ptr<DirectoryLock> lock = prepareStudyDirectory(command, index, programName);
    describeEnvironment(stderr, conditions, command.study.teamSizes, programName);
    sayTheSettings(index, command, programName);
    flushConsole();

    std::vector<SettingProcess> processes(index.settings.size());
    bool stopped = false;
    const auto stopWanted = [] { return interruptRequested(); };
    // Hears the process's next request; false when a request to end came meanwhile.
    const auto hear = [&](SettingProcess& process) {
        switch (process.child->nextRequest(process.phase, stopWanted)) {
            case SettingChild::Request::turn:
                process.waiting = true;
                process.child->hold();
                return true;
            case SettingChild::Request::ended:
                process.ended = true;
                process.status = process.child->wait();
                return true;
            case SettingChild::Request::stopAsked:
                return false;
        }
        return false;
    };
    // One at a time, each up to its first run, so that none starts beside
    // another's runs.
    for (std::size_t i = 0; i < processes.size() && !stopped; ++i) {
        processes[i].child = std::make_unique<SettingChild>(
            arguments, index.settings[i].setting.variables, static_cast<int>(i));
        stopped = !hear(processes[i]);
    }
    for (std::size_t next = 0; !stopped;) {
        long long behind = -1;
        for (const SettingProcess& process : processes)
            if (!process.ended && (behind < 0 || process.phase < behind)) behind = process.phase;
        if (behind < 0) break;
        std::size_t chosen = next;
        while (processes[chosen].ended || processes[chosen].phase != behind)
            chosen = (chosen + 1) % processes.size();
        SettingProcess& process = processes[chosen];
        process.waiting = false;
        process.child->answer(true);
        if (!hear(process)) {
            // Its run ends first, then it stops, as a study alone does.
            process.child->forward(SIGINT);
            stopped = true;
        }
        next = (chosen + 1) % processes.size();
    }
    for (SettingProcess& process : processes) {
        if (process.child == nullptr || process.ended) continue;
        if (process.waiting) process.child->answer(false);
        process.status = process.child->wait();
        process.ended = true;
    }
    if (stopped) {
        const std::string cause = interruptCause();
        std::fprintf(stderr, "%s: %s: each setting's directory holds its whole measurements\n",
                     programName,
                     cause == "Ctrl-C" ? "interrupted" : ("interrupted by " + cause).c_str());
        return interruptExitStatus();
    }
    int status = 0;
    for (std::size_t i = 0; i < processes.size(); ++i) {
        if (processes[i].status == 0) continue;
        std::fprintf(stderr, "%s: %s (%s) ended with status %d\n", programName,
                     index.settings[i].directory.c_str(),
                     settingText(index.settings[i].setting).c_str(), processes[i].status);
        status = 1;
    }
    return status;
}
