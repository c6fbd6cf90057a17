#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/subprocess.h"

struct Subprocess::Child {
    HANDLE process = nullptr;
    DWORD exitCode = 0;
    int killedWith = 0;  // the signal number kill() was given; 0 if it was not called
};

namespace {

// The number POSIX gives SIGKILL, reported for a child the tests gave up on.
constexpr int outrightKill = 9;

[[noreturn]] void failWithLastError(const std::string& what) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

std::wstring widen(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

// One argument as the C runtime's command-line parser will split it back out:
// quoted when it holds blanks or quotes, with backslashes doubled only where
// they come before a quote.
std::wstring quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring result = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        result.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        result += c;
    }
    result.append(2 * backslashes, L'\\');
    result += L'"';
    return result;
}

// Entries such as "=C:=C:\dir" (a drive's working directory) have names that
// start with "=".
std::wstring nameOf(const std::wstring& entry) { return entry.substr(0, entry.find(L'=', 1)); }

bool sameName(const std::wstring& a, const std::wstring& b) {
    return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

// The test process's environment with the ProcessSpec's changes, as the block
// CreateProcessW takes: sorted by name, each entry ended by a NUL, and the
// block by one more. Empty when nothing changes, so the child inherits.
std::vector<wchar_t> environmentBlock(const ProcessSpec& spec) {
    if (spec.setEnvironment.empty() && spec.unsetEnvironment.empty()) return {};

    std::vector<std::wstring> entries;
    wchar_t* inherited = GetEnvironmentStringsW();
    for (const wchar_t* entry = inherited; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        entries.emplace_back(entry);
    }
    FreeEnvironmentStringsW(inherited);

    auto overridden = [&spec](const std::wstring& entry) {
        const std::wstring name = nameOf(entry);
        for (const auto& unset : spec.unsetEnvironment)
            if (sameName(widen(unset), name)) return true;
        for (const auto& set : spec.setEnvironment)
            if (sameName(widen(set.first), name)) return true;
        return false;
    };
    entries.erase(std::remove_if(entries.begin(), entries.end(), overridden), entries.end());
    for (const auto& set : spec.setEnvironment)
        entries.push_back(widen(set.first + "=" + set.second));
    std::sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
        return _wcsicmp(nameOf(a).c_str(), nameOf(b).c_str()) < 0;
    });

    std::vector<wchar_t> block;
    for (const auto& entry : entries) {
        block.insert(block.end(), entry.begin(), entry.end());
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

// A file handle the child inherits as one of its standard streams; closed
// again in this process once the child has its copy.
class InheritedHandle {
public:
    InheritedHandle(const std::wstring& file, DWORD access, DWORD disposition) {
        SECURITY_ATTRIBUTES inheritable{};
        inheritable.nLength = sizeof inheritable;
        inheritable.bInheritHandle = TRUE;
        // Shared, so that the test can read the output while the child writes.
        handle = CreateFileW(file.c_str(), access,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inheritable,
                             disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            failWithLastError("CreateFileW " + std::filesystem::path(file).string());
        }
    }
    ~InheritedHandle() { CloseHandle(handle); }
    InheritedHandle(const InheritedHandle&) = delete;
    InheritedHandle& operator=(const InheritedHandle&) = delete;

    // The writing end of a pipe whose reading end is closed already.
    static InheritedHandle closedPipe() {
        SECURITY_ATTRIBUTES inheritable{};
        inheritable.nLength = sizeof inheritable;
        inheritable.bInheritHandle = TRUE;
        HANDLE reading = nullptr;
        HANDLE writing = nullptr;
        if (CreatePipe(&reading, &writing, &inheritable, 0) == 0) failWithLastError("CreatePipe");
        CloseHandle(reading);
        return InheritedHandle(writing);
    }

    HANDLE get() const { return handle; }

private:
    explicit InheritedHandle(HANDLE handle) : handle(handle) {}

    HANDLE handle;
};

}  // namespace

bool canProvideTerminal() { return false; }

Subprocess::Subprocess(const ProcessSpec& spec, StandardInput input, StandardOutput output)
    : child(new Child) {
    if (input == StandardInput::terminal) {
        throw std::logic_error("Subprocess cannot give a child a terminal on Windows");
    }
    if (spec.withoutPrivileges) {
        throw std::logic_error("Subprocess cannot start a child as another user on Windows");
    }
    // CreateProcessW runs exactly this file: no search of PATH, no added ".exe".
    const std::filesystem::path program = std::filesystem::absolute(spec.program);
    std::wstring commandLine = quoted(program.wstring());
    for (const auto& argument : spec.arguments) commandLine += L" " + quoted(widen(argument));
    std::vector<wchar_t> environment = environmentBlock(spec);
    const std::wstring directory = spec.workingDirectory.wstring();

    const InheritedHandle in(L"NUL", GENERIC_READ, OPEN_EXISTING);
    const InheritedHandle out = output == StandardOutput::closedPipe
                                    ? InheritedHandle::closedPipe()
                                    : InheritedHandle((captureDirectory / "stdout").wstring(),
                                                      GENERIC_WRITE, CREATE_ALWAYS);
    const InheritedHandle err((captureDirectory / "stderr").wstring(), GENERIC_WRITE,
                              CREATE_ALWAYS);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.get();
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();

    PROCESS_INFORMATION started{};
    // No console of its own: standard input is NUL, as with /dev/null on POSIX.
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW,
                       environment.empty() ? nullptr : environment.data(),
                       directory.empty() ? nullptr : directory.c_str(), &startup, &started) == 0) {
        failWithLastError("CreateProcessW " + program.string());
    }
    CloseHandle(started.hThread);
    child->process = started.hProcess;
}

Subprocess::~Subprocess() {
    if (!ended) {
        killOutright();
        reap(true);
    }
    CloseHandle(child->process);
}

bool Subprocess::reap(bool block) {
    if (ended) return true;
    if (WaitForSingleObject(child->process, block ? INFINITE : 0) != WAIT_OBJECT_0) return false;
    GetExitCodeProcess(child->process, &child->exitCode);
    ended = true;
    return true;
}

void Subprocess::kill(int signal) {
    if (ended) return;
    if (TerminateProcess(child->process, 128 + static_cast<UINT>(signal)) != 0) {
        child->killedWith = signal;
    }
}

void Subprocess::killOutright() { kill(outrightKill); }

void Subprocess::describeEnd(ProcessOutcome& outcome) const {
    if (child->killedWith != 0) {
        outcome.signal = child->killedWith;
        outcome.killedOutright = child->killedWith == outrightKill;
        return;
    }
    // Exit codes from 0xC0000000 up are exceptions that ended the process
    // (an access violation, a stack overflow), not a status it chose.
    outcome.exited = child->exitCode < 0xC0000000u;
    outcome.exitStatus = static_cast<int>(child->exitCode);
}

void Subprocess::typeOnTerminal(const std::string&) {
    throw std::logic_error("standard input is not a terminal");
}
