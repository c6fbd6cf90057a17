/*
 * Finds a program on PATH, and runs a program to its end or to a time limit while collecting what
 * it prints. The child writes standard output and error into one pipe, which a second thread
 * drains while the caller's thread waits for the process. The end comes in a fixed order: end the
 * job, wait for the process, join the reader, and only then read the result that both threads
 * share.
 */
#include "harness/child_process.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>

#include "harness/system_message.h"
#include "harness/windows/command_line.h"

namespace {

// Closes its handle once, on every way out of a function, throws included. A copy would close it a
// second time.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle(handle) {}
    ~Handle() {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle; }
    bool valid() const { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle;
};

}  // namespace

std::optional<std::filesystem::path> findProgramOnPath(const std::string& name) {
    // The directories on PATH only, as on POSIX: without them SearchPath
    // looks in the program's and the current directory first, so a file of
    // that name beside the results would run instead.
    const char* path = std::getenv("PATH");
    if (path == nullptr || *path == '\0') return std::nullopt;
    char found[MAX_PATH];
    const DWORD length = SearchPathA(path, name.c_str(), ".exe", MAX_PATH, found, nullptr);
    // For a path that does not fit, SearchPathA returns the size it needs and leaves no usable
    // result in the buffer.
    if (length == 0 || length >= MAX_PATH) return std::nullopt;
    return std::filesystem::path(found);
}

ProgramRun runProgram(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments,
                      std::chrono::milliseconds timeLimit, std::size_t keptOutput) {
    std::string commandLine = quotedWindowsArgument(program.string());
    for (const auto& argument : arguments) commandLine += " " + quotedWindowsArgument(argument);

    SECURITY_ATTRIBUTES inheritable{};
    inheritable.nLength = sizeof inheritable;
    inheritable.bInheritHandle = TRUE;
    Handle input(CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!input.valid() || !CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
        throw std::runtime_error("cannot start " + program.string() + ": " +
                                 systemMessage(GetLastError()));
    }
    Handle reading(readEnd);
    auto writing = std::make_unique<Handle>(writeEnd);
    // The pipe was created with both ends inheritable, but the child needs only the writing one. A
    // copy of the reading end in the child would keep the pipe open after this side closed its
    // own.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    // A job holds the program and whatever it starts, so that ending the job
    // ends them all.
    Handle job(CreateJobObjectA(nullptr, nullptr));
    if (!job.valid()) {
        throw std::runtime_error("cannot start " + program.string() + ": " +
                                 systemMessage(GetLastError()));
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(program.string().c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup,
                        &started)) {
        throw std::runtime_error("cannot start " + program.string() + ": " +
                                 systemMessage(GetLastError()));
    }
    Handle process(started.hProcess);
    Handle thread(started.hThread);
    AssignProcessToJobObject(job.get(), process.get());
    ResumeThread(thread.get());
    // The child has its own copy of the writing end by now. While this one stayed open, ReadFile
    // would never report the end of the pipe and the join below would hang.
    writing.reset();

    // Anonymous pipes cannot be waited on with a time limit: a thread reads
    // until every writer is gone, which ending the job ensures.
    ProgramRun run;
    std::thread reader([&run, readEnd, keptOutput]() {
        char buffer[65536];
        DWORD got = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            // With keptOutput 100 and 90 bytes kept, a read of 30 adds 10 and marks the output as
            // cut. Reading goes on past the limit, as a full pipe would block the child.
            const std::size_t room = keptOutput - std::min(keptOutput, run.output.size());
            run.output.append(buffer, std::min<std::size_t>(room, got));
            if (got > room) run.outputCut = true;
        }
    });
    // INFINITE itself would mean no limit, so the longest wait is one millisecond less.
    const auto milliseconds = std::min<long long>(timeLimit.count(), INFINITE - 1);
    const DWORD waited = WaitForSingleObject(process.get(), static_cast<DWORD>(milliseconds));
    // Needed after a normal exit too: a process the program left behind may still hold the writing
    // end and keep the reader waiting.
    TerminateJobObject(job.get(), 1);
    // Termination is only requested above; this waits until it has happened.
    if (waited != WAIT_OBJECT_0) WaitForSingleObject(process.get(), INFINITE);
    reader.join();
    if (waited != WAIT_OBJECT_0) {
        run.timedOut = true;
        return run;
    }
    DWORD exitCode = 1;
    if (!GetExitCodeProcess(process.get(), &exitCode)) exitCode = 1;
    run.status = static_cast<int>(exitCode);
    return run;
}
