#pragma once

#include <filesystem>
#include <string>

// A file that is only ever seen whole: its content goes to a fresh file
// beside it, which then takes its name in one step. Whoever reads it finds
// the old content or the new, never a part.
class WholeFile {
public:
    // Checks, before anything long begins, that the file can be written:
    // that its directory exists and takes a new file, and that the name is
    // not a directory, nor a device, a pipe or a socket (nor a link to one):
    // such a name is refused, never replaced nor written into. Throws
    // OutputError naming the file and the reason.
    explicit WholeFile(std::filesystem::path file);

    // Replaces the file's content. Throws OutputError; the file keeps its old
    // content then, and nothing is left beside it.
    void write(const std::string& content) const;

    const std::filesystem::path& path() const { return file; }

private:
    std::filesystem::path file;
    std::filesystem::path staged;  // unique to this run
};
