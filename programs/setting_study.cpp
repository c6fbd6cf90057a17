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
#include "harness/thread_binding.h"
#include "harness/whole_file.h"
#include "programs/run_environment.h"
#include "programs/study_places.h"

namespace {

struct SettingProcess {
    std::unique_ptr<SettingChild> child;
    bool waiting = false;  // for the answer to its request
    int status = 0;
};

struct StudyLocks {
    std::unique_ptr<DirectoryLock> results;
    std::unique_ptr<DirectoryLock> json;  // the settings' JSON files' directory
};

// The study's directory, its index and an empty directory per setting,
// claimed against a second study, with the directory of the settings' JSON
// files: the settings share it, and do not claim it from one another. The
// working directory is left as it was, so that each setting's process reads
// the command line as it was meant.
StudyLocks prepareStudyDirectory(const SweepCommand& command, const SettingsIndex& index,
                                 const char* programName) {
    const std::filesystem::path start = std::filesystem::current_path();
    enterOutDirectory(command.outDirectory);
    StudyLocks locks;
    locks.results = claimResultDirectory(programName, {settingsIndexFileName});
    locks.json = claimJsonDirectory(programName, jsonFileFor(command).get());
    for (const SettingsIndex::Entry& entry : index.settings) {
        std::error_code error;
        std::filesystem::create_directory(entry.directory, error);
        if (error)
            throw OutputError(entry.directory +
                              ": cannot make the setting's directory: " + error.message());
    }
    WholeFile(settingsIndexFileName).write(settingsIndexText(index));
    std::filesystem::current_path(start);
    return locks;
}

// A setting that binds the threads is the user's binding, not this program's
// default, which the mark this program leaves for its own restart would make
// it seem: the mark goes.
std::vector<std::pair<std::string, std::string>> settingEnvironment(const StudySetting& setting) {
    std::vector<std::pair<std::string, std::string>> variables = setting.variables;
    for (const auto& [variable, value] : setting.variables)
        for (const char* binding : bindingVariableNames)
            if (variable == binding) {
                variables.emplace_back(bindingGuardVariable, "");
                return variables;
            }
    return variables;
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

std::size_t nextSettingToRun(const std::vector<SettingProgress>& settings, std::size_t from) {
    long long behind = -1;
    for (const SettingProgress& setting : settings)
        if (!setting.ended && (behind < 0 || setting.phase < behind)) behind = setting.phase;
    if (behind < 0) return settings.size();
    for (std::size_t step = 0; step < settings.size(); ++step) {
        const std::size_t i = (from + step) % settings.size();
        if (!settings[i].ended && settings[i].phase == behind) return i;
    }
    return settings.size();
}

int runSettingsStudy(const SweepCommand& command, const std::vector<std::string>& arguments,
                     const char* programName) {
    catchEndRequests();
    const SettingsIndex index = settingsIndexOf(command.axes);
    RunConditions conditions = gatherRunConditions(std::time(nullptr));
    conditions.study = studyConditionsOf(command);
    checkConsoleAtStart();
    const StudyLocks locks = prepareStudyDirectory(command, index, programName);
    describeEnvironment(stderr, conditions, command.study.teamSizes, programName);
    sayTheSettings(index, command, programName);
    flushConsole();

    std::vector<SettingProcess> processes(index.settings.size());
    std::vector<SettingProgress> progress(index.settings.size());
    bool stopped = false;
    const auto stopWanted = [] { return interruptRequested(); };
    // Hears the process's next request; false when a request to end came
    // meanwhile. A process waiting for its turn is held still.
    const auto hear = [&](std::size_t i) {
        SettingProcess& process = processes[i];
        switch (process.child->nextRequest(progress[i].phase, stopWanted)) {
            case SettingChild::Request::turn:
                process.waiting = true;
                process.child->hold();
                return true;
            case SettingChild::Request::ended:
                progress[i].ended = true;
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
            arguments, settingEnvironment(index.settings[i].setting), static_cast<int>(i));
        stopped = !hear(i);
    }
    for (std::size_t next = 0; !stopped;) {
        const std::size_t chosen = nextSettingToRun(progress, next);
        if (chosen == processes.size()) break;
        SettingProcess& process = processes[chosen];
        process.waiting = false;
        process.child->answer(true);
        if (!hear(chosen)) {
            // Its run ends first, then it stops, as a study alone does.
            process.child->forward(SIGINT);
            stopped = true;
        }
        next = (chosen + 1) % processes.size();
    }
    for (std::size_t i = 0; i < processes.size(); ++i) {
        SettingProcess& process = processes[i];
        if (process.child == nullptr || progress[i].ended) continue;
        if (process.waiting) process.child->answer(false);
        process.status = process.child->wait();
        progress[i].ended = true;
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
