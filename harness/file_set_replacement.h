#pragma once

#include <filesystem>
#include <string>
#include <vector>

// A new file written beside the one whose name it is to take.
struct StagedFile {
    std::filesystem::path staged;
    std::filesystem::path destination;
};

// Gives every staged file its destination's name, all or none: every name is
// checked before the first rename (a directory in the way refuses the lot),
// the files already there are kept under a second name (a hard link) until
// the last rename has succeeded, and a rename that fails puts back those
// renamed before it. Where the file system takes no hard link, a file already
// there cannot be put back. Each rename replaces a link of that name and
// never writes through it. On failure every staged file is removed, and the
// message names the destination and the system's reason; empty on success.
std::string replaceFilesTogether(const std::vector<StagedFile>& files);
