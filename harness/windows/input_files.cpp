/*
 * Opens input files as binary C streams, creates a directory and finds the parent for temporary
 * ones. Opening passes ownership along a chain, from Windows handle to C descriptor to stream, and
 * each failed step closes what it still owns. Failures come back as text for the caller, with a
 * missing file also flagged apart.
 */
#include "harness/input_files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "harness/system_message.h"

namespace {

bool isMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

OpenedInput openInputFile(const std::filesystem::path& file) {
    OpenedInput opened;
    // Directories are sorted out first, because CreateFileW refuses them with a plain access error
    // that would hide the reason.
    const DWORD attributes = GetFileAttributesW(file.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so it must be excluded;
    // CreateFileW then reports the real error.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        opened.problem = "a directory, not a regular file: only regular files are read";
        return opened;
    }
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        opened.missing = isMissing(error);
        // The C library's words for a missing file, as on every other platform.
        opened.problem = "cannot open: " + (opened.missing ? std::string(std::strerror(ENOENT))
                                                           : systemMessage(error));
        return opened;
    }
    // Device names such as NUL open without error, so the type is asked of the open handle.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        opened.problem = "a device, not a regular file: only regular files are read";
        return opened;
    }
    // On success the descriptor owns the handle: from here _close releases both, and CloseHandle
    // must not be called.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        opened.problem = "cannot open: no file descriptor left";
        return opened;
    }
    opened.fp = _fdopen(fd, "rb");
    if (opened.fp == nullptr) {
        _close(fd);
        opened.problem = "cannot open: no stream left";
    }
    return opened;
}

std::string makePrivateDirectory(const std::filesystem::path& directory) {
    // The new directory takes the permissions of the user's temporary
    // directory, which only that user may use.
    if (CreateDirectoryW(directory.c_str(), nullptr)) return "";
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS ? "exists" : systemMessage(error);
}

std::filesystem::path temporaryParent() {
    wchar_t path[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, path);
    // A buffer that is too small yields the size needed, not a length, and leaves no path to use.
    if (length == 0 || length > MAX_PATH) return std::filesystem::path(L"C:\\Windows\\Temp");
    return std::filesystem::path(std::wstring(path, length));
}
