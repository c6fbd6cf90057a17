#include "harness/console_pause.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Only a console can answer. _isatty is no test: it holds for NUL too, and a
// pipe or NUL (CI, redirection) must never make the run wait.
bool inputIsAConsole() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    return input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode) != 0;
}

// cmd.exe from the system directory: neither %COMSPEC% nor a search of PATH
// decides which program runs.
std::wstring commandInterpreter() {
    wchar_t directory[MAX_PATH];
    const UINT length = GetSystemDirectoryW(directory, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::wstring();
    return std::wstring(directory, length) + L"\\cmd.exe";
}

}  // namespace

void pauseConsole() {
    if (!inputIsAConsole()) return;
    const std::wstring interpreter = commandInterpreter();
    if (interpreter.empty()) return;

    // The prompt must follow everything printed so far.
    std::fflush(stdout);
    // /d: no AutoRun commands from the registry run before "pause".
    std::wstring commandLine = L"cmd.exe /d /c pause";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The interpreter inherits the standard handles, so its prompt goes where
    // the program's own output goes.
    if (CreateProcessW(interpreter.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       nullptr, &startup, &process) == 0) {
        return;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}
