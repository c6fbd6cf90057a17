/*
 * Runs one command as often as asked, each time with a team size in its environment, and reports
 * how it ended and what processor time it took. The constructor opens the input and output that
 * all runs share, setWords must supply the command before the first run, and each run gets a job
 * of its own. A run starts the process suspended, puts it in the job, lets it go, and then waits
 * in short slices so that it can notice an interrupt or the deadline. Start failures leave as
 * CommandStartError, while a timeout or an interrupt is an ordinary result.
 */
#include "harness/command_process.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "harness/interrupt_request.h"
#include "harness/output_error.h"
#include "harness/system_message.h"
#include "harness/windows/command_line.h"

namespace {

// The equals sign belongs to the prefix, so that a longer variable name beginning the same way is
// not dropped.
constexpr const char* ompNumThreads = "OMP_NUM_THREADS=";

// How often a run without a time limit looks for Ctrl-C, which the console
// handler only notes: short beside any program worth measuring, and the wait
// costs the command nothing.
constexpr DWORD interruptCheckMilliseconds = 50;

// Both null and INVALID_HANDLE_VALUE count as no handle, because CreateJobObjectA reports failure
// with the first and CreateFileA with the second.
class Handle {
public:
    explicit Handle(HANDLE handle = nullptr) : handle(handle) {}
    ~Handle() {
        if (valid()) CloseHandle(handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle; }
    bool valid() const { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    // Takes ownership of other, after closing what was held.
    void reset(HANDLE other) {
        if (valid()) CloseHandle(handle);
        handle = other;
    }

private:
    HANDLE handle;
};

bool startsWithIgnoringCase(const char* text, const char* prefix) {
    // The end of text is tested at each step, so a text shorter than the prefix is not read past
    // its end.
    for (; *prefix != '\0'; ++text, ++prefix)
        if (*text == '\0' || std::toupper(static_cast<unsigned char>(*text)) !=
                                 std::toupper(static_cast<unsigned char>(*prefix)))
            return false;
    return true;
}

// Our environment block but for OMP_NUM_THREADS (whatever its case, as
// Windows' names have none), which is the team's.
std::string teamEnvironment(int nbThreads) {
    std::string block;
    char* strings = GetEnvironmentStringsA();
    if (strings != nullptr) {
        // The block is a row of strings, each ended by a NUL, with an empty string after the last:
        // one past an entry's length is the next entry.
        for (const char* entry = strings; *entry != '\0'; entry += std::strlen(entry) + 1) {
            if (startsWithIgnoringCase(entry, ompNumThreads)) continue;
            block.append(entry);
            block.push_back('\0');
        }
        FreeEnvironmentStringsA(strings);
    }
    block.append(ompNumThreads + std::to_string(nbThreads));
    // The first NUL ends the entry, the second is the empty string that ends the block.
    block.push_back('\0');
    block.push_back('\0');
    return block;
}

// The count is in units of 100 ns: 15000000 is 1.5 s.
double seconds(LARGE_INTEGER hundredsOfNanoseconds) {
    return static_cast<double>(hundredsOfNanoseconds.QuadPart) * 1e-7;
}

double seconds(FILETIME time) {
    ULARGE_INTEGER value;
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    return static_cast<double>(value.QuadPart) * 1e-7;
}

// The user and system time of the job's processes, those already ended
// included; where the system keeps no such account (wine), the command's own.
double cpuSecondsOf(HANDLE job, HANDLE process) {
    // Stays negative when neither query answers, which marks the time as unknown.
    double total = -1.0;
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION account{};
    if (QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &account,
                                  sizeof account, nullptr))
        total = seconds(account.TotalUserTime) + seconds(account.TotalKernelTime);
    FILETIME created, exited, kernel, user;
    if (GetProcessTimes(process, &created, &exited, &kernel, &user))
        total = std::max(total, seconds(user) + seconds(kernel));
    return total;
}

// The handle must be inheritable for a child to receive it, even when it is named in an attribute
// list. The sharing flags let other programs read, rename or delete the file while it is held
// open.
HANDLE openInheritable(const char* file, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inheritable{};
    inheritable.nLength = sizeof inheritable;
    inheritable.bInheritHandle = TRUE;
    return CreateFileA(file, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &inheritable, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The attribute that hands the child only the handles named, not every
// inheritable one this program holds.
class InheritedHandles {
public:
    explicit InheritedHandles(std::vector<HANDLE> handles) : handles(std::move(handles)) {
        SIZE_T size = 0;
        // This call is expected to fail: without a buffer it only reports the size the list needs.
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage.resize(size);
        list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
        if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) {
            // A null list tells run() to start the command without the attribute, and the
            // destructor that there is nothing to delete.
            list = nullptr;
            return;
        }
        // The list keeps a pointer to the array, not a copy, so it must point into the member,
        // which lives as long as the list. The parameter of the same name has been moved from and
        // is empty.
        if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                       this->handles.data(),
                                       this->handles.size() * sizeof(HANDLE), nullptr, nullptr)) {
            DeleteProcThreadAttributeList(list);
            list = nullptr;
        }
    }
    ~InheritedHandles() {
        if (list != nullptr) DeleteProcThreadAttributeList(list);
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list; }

private:
    std::vector<HANDLE> handles;
    std::vector<char> storage;
    LPPROC_THREAD_ATTRIBUTE_LIST list = nullptr;
};

}  // namespace

// What the runs have in common: the two handles, and one environment block for each team size used
// so far.
struct CommandProcess::Platform {
    Handle input;
    Handle output;
    std::map<int, std::string> environments;

    // Builds the block at the first use of a team size. Adding to a std::map does not move its
    // other entries, so pointers returned earlier stay good.
    char* environmentFor(int nbThreads) {
        auto found = environments.find(nbThreads);
        if (found == environments.end())
            found = environments.emplace(nbThreads, teamEnvironment(nbThreads)).first;
        return found->second.data();
    }
};

const char* commandsUnavailableReason() { return ""; }

// Windows ends a process with an exit code only.
std::string signalDescription(int signal) { return "signal " + std::to_string(signal); }

const char* commandShell() { return "cmd.exe /d /s /c"; }

// The text stays one word, and "/s" stands before "/c", so windowsCommandLine wraps it in one pair
// of quotes without escaping: dir "a b" gives cmd.exe /d /s /c "dir "a b"".
std::vector<std::string> shellWords(const std::string& text) {
    return {"cmd.exe", "/d", "/s", "/c", text};
}

CommandProcess::CommandProcess(const std::string& outputFile, double timeoutSeconds,
                               const std::string& workingDirectory)
    : platform(std::make_unique<Platform>()),
      timeoutSeconds(timeoutSeconds),
      workingDirectory(workingDirectory) {
    const std::string file = outputFile.empty() ? "NUL" : outputFile;
    // One handle for standard output and error, and for every run: they all
    // share its offset, so the runs follow one another in the file.
    platform->output.reset(openInheritable(file.c_str(), GENERIC_WRITE, CREATE_ALWAYS));
    if (!platform->output.valid())
        throw OutputError("cannot open " + file + " for the command's output: " +
                          systemMessage(GetLastError()));
    // A command that reads its standard input finds the end at once instead of waiting for someone
    // to type.
    platform->input.reset(openInheritable("NUL", GENERIC_READ, OPEN_EXISTING));
    if (!platform->input.valid())
        throw OutputError("cannot open NUL for the command's input: " +
                          systemMessage(GetLastError()));
}

// Defined here because unique_ptr can destroy a Platform only where the type is complete.
CommandProcess::~CommandProcess() = default;

void CommandProcess::setWords(std::vector<std::string> newWords) { words = std::move(newWords); }

CommandEnd CommandProcess::run(int nbThreads) {
    char* environment = platform->environmentFor(nbThreads);
    // Throws std::out_of_range when no words were set.
    const std::string& program = words.at(0);
    std::string commandLine;
    try {
        commandLine = windowsCommandLine(words);
    } catch (const std::invalid_argument& error) {
        throw CommandStartError("cannot start " + program + ": " + error.what());
    }

    // A job holds the command and whatever it starts, so that a timeout or
    // Ctrl-C ends them all, and closing it ends whatever the command left.
    Handle job(CreateJobObjectA(nullptr, nullptr));
    if (!job.valid())
        throw CommandStartError("cannot start " + program + ": " + systemMessage(GetLastError()));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // Because of this limit, a throw after the start also ends the command, as the job's handle is
    // closed on the way out.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);

    InheritedHandles inherited({platform->input.get(), platform->output.get()});
    STARTUPINFOEXA startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = platform->input.get();
    startup.StartupInfo.hStdOutput = platform->output.get();
    startup.StartupInfo.hStdError = platform->output.get();
    startup.lpAttributeList = inherited.get();
    // Suspended, the command cannot start a child before it is in the job; such a child would
    // escape the job's end.
    DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW;
    // Without the attribute list the command still starts, but then inherits every inheritable
    // handle of this program.
    if (inherited.get() != nullptr) flags |= EXTENDED_STARTUPINFO_PRESENT;

    // No application name: Windows looks the program up itself, in the
    // program's directory, the current one, the system's and then PATH, and
    // adds ".exe" to a name without an extension.
    PROCESS_INFORMATION started{};
    // Taken before the start, so the time spent creating the process counts towards the timeout.
    const auto startedAt = std::chrono::steady_clock::now();
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, flags, environment,
                        workingDirectory.empty() ? nullptr : workingDirectory.c_str(),
                        &startup.StartupInfo, &started))
        throw CommandStartError("cannot start " + program + ": " + systemMessage(GetLastError()));
    Handle process(started.hProcess);
    Handle thread(started.hThread);
    if (!AssignProcessToJobObject(job.get(), process.get())) {
        // The reason is fetched first, since the calls that follow may replace the last error. The
        // process is still suspended and has run nothing of its own.
        const std::string reason = systemMessage(GetLastError());
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), INFINITE);
        throw CommandStartError("cannot start " + program + " in a job of its own: " + reason);
    }
    ResumeThread(thread.get());

    CommandEnd end;
    // A timeout of zero or less means no limit, and the deadline is then not looked at.
    const bool timeLimited = timeoutSeconds > 0;
    const auto deadline =
        startedAt + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(timeoutSeconds));
    for (;;) {
        // Tested before the deadline, so an interrupt wins when both have come.
        if (interruptRequested()) {
            end.kind = CommandEnd::Kind::interrupted;
            break;
        }
        DWORD slice = interruptCheckMilliseconds;
        if (timeLimited) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) {
                end.kind = CommandEnd::Kind::timedOut;
                break;
            }
            // The cast drops fractions, and with 0.4 ms left a wait of 0 would make the loop spin;
            // one more millisecond prevents that. 12.7 ms left waits 13, while 200 ms left waits
            // the usual 50.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
            slice = static_cast<DWORD>(std::min<long long>(left, slice));
        }
        const DWORD waited = WaitForSingleObject(process.get(), slice);
        // The kind is not set here: the test after the loop relies on a new CommandEnd starting
        // out as exited.
        if (waited == WAIT_OBJECT_0) break;
        if (waited == WAIT_FAILED) {
            const std::string reason = systemMessage(GetLastError());
            TerminateJobObject(job.get(), 1);
            throw CommandStartError("cannot wait for " + program + ": " + reason);
        }
    }
    if (end.kind != CommandEnd::Kind::exited) {
        TerminateJobObject(job.get(), 1);
        // Termination is only requested above; waiting makes the command's own processor time
        // final before it is read.
        WaitForSingleObject(process.get(), INFINITE);
    } else {
        DWORD exitCode = 0;
        // An unreadable exit code counts as 1, so that it cannot pass for success.
        if (!GetExitCodeProcess(process.get(), &exitCode)) exitCode = 1;
        // Codes above 2147483647 turn negative: 0xC0000005 becomes -1073741819.
        end.value = static_cast<int>(exitCode);
    }
    // Read while the job is still open. Processes the command left running count up to this
    // moment, and end when the job closes on return.
    end.cpuSeconds = cpuSecondsOf(job.get(), process.get());
    // Windows counts only all of a thread's switches, waits included.
    end.involuntarySwitches = -1;
    return end;
}
