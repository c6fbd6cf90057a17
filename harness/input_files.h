#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "harness/new_file.h"

// The file-system calls of the report that differ between platforms.

// An input file opened for reading, or why not. Only regular files are read:
// a FIFO or a device could keep the report waiting or feed it without end.
struct OpenedInput {
    std::FILE* fp = nullptr;  // binary mode; the caller closes it
    bool missing = false;     // nothing of that name, which for some inputs is allowed
    std::string problem;      // what went wrong, when fp is null
};
OpenedInput openInputFile(const std::filesystem::path& file);

// Makes a directory that only this user can use, with that mode from the
// start. Returns an empty string, the reason, or "exists" when the name is taken.
std::string makePrivateDirectory(const std::filesystem::path& directory);

// Where temporary directories go: TMPDIR when it is set and not empty (the
// system's equivalent elsewhere), else the system's default.
std::filesystem::path temporaryParent();
