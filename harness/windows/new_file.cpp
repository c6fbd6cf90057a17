/*
 * Writes content to a file that must not exist yet, and returns "" on success, "exists" for a
 * taken name, or the system's message. After a failed write or close it deletes the partial file.
 */
#include "harness/new_file.h"

#include <windows.h>

#include <algorithm>

#include "harness/system_message.h"

std::string writeNewFile(const std::filesystem::path& file, const std::string& content) {
    // CREATE_NEW fails on any existing entry of that name, a link included.
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? "exists"
                                                                           : systemMessage(error);
    }
    std::size_t done = 0;
    DWORD error = 0;
    while (done < content.size() && error == 0) {
        // WriteFile counts in 32 bits, so 2.5 GiB goes out as 1, 1 and 0.5 GiB.
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle, content.data() + done, chunk, &written, nullptr) || written == 0) {
            error = GetLastError();
            // A write of zero bytes may set no error; without a code here the loop would never
            // end.
            if (error == 0) error = ERROR_WRITE_FAULT;
        }
        done += written;
    }
    // The first error is kept. Closing precedes the deletion, which this unshared handle would
    // block.
    if (!CloseHandle(handle) && error == 0) error = GetLastError();
    if (error != 0) {
        DeleteFileW(file.c_str());
        return systemMessage(error);
    }
    return "";
}
