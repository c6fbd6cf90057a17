#include <windows.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <system_error>

#include "tests/support/scratch_directory.h"

// Windows has no mkdtemp: CreateDirectoryW fails on a name that exists, so a
// name made of the process, a counter and the clock is tried until one is new.
ScratchDirectory::ScratchDirectory() {
    static std::atomic<unsigned> counter{0};
    wchar_t temporary[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temporary);
    if (length == 0 || length > MAX_PATH) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "GetTempPathW");
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring name = L"omp-speedup-test-" + std::to_wstring(GetCurrentProcessId()) +
                                  L"-" + std::to_wstring(counter++) + L"-" +
                                  std::to_wstring(GetTickCount64());
        const std::filesystem::path candidate = std::filesystem::path(temporary) / name;
        if (CreateDirectoryW(candidate.c_str(), nullptr) != 0) {
            root = candidate;
            return;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS) {
            throw std::system_error(static_cast<int>(error), std::system_category(),
                                    "CreateDirectoryW " + candidate.string());
        }
    }
    throw std::runtime_error("no unused name for a scratch directory");
}
