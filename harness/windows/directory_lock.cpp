#include "harness/directory_lock.h"

#include <windows.h>

#include <string>

#include "harness/system_message.h"

namespace {

constexpr const wchar_t* lockFileName = L"out_run.lock";

}  // namespace

// A directory handle that shares nothing would also keep other programs from
// listing the directory; a file in it that shares nothing locks only against
// the next run. Windows deletes it when its handle closes, even when the
// process is killed.
DirectoryLock::DirectoryLock(const std::filesystem::path& directory) {
    const std::filesystem::path lockFile = directory / lockFileName;
    HANDLE file = CreateFileW(
        lockFile.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        result = error == ERROR_SHARING_VIOLATION ? Outcome::inUse : Outcome::unavailable;
        why = systemMessage(error);
        return;
    }
    result = Outcome::held;
    handle = file;
}

DirectoryLock::~DirectoryLock() {
    if (result == Outcome::held) CloseHandle(static_cast<HANDLE>(handle));
}
