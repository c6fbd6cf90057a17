#include "harness/write_access.h"

#include <windows.h>

#include <cerrno>
#include <filesystem>

// A file marked read-only refuses every writer. What a directory allows is in
// its access control list, which only an attempt answers for certain: it is
// left to the first write.
int writeAccessError(const char* path) {
    const DWORD attributes = GetFileAttributesW(std::filesystem::path(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return 0;
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? EACCES : 0;
}
