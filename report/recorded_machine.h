#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The machine the results were measured on, as far as the report knows it.
struct Machine {
    int nbProcessors = 0;
    // Where the count comes from; nothing when it was counted on the machine
    // the report runs on, which need not be the one that measured.
    std::optional<std::filesystem::path> environmentFile;
    // The processor model and cache lines of that file, as "name: value".
    std::vector<std::string> details;
};

// Reads DIR/out_environment.txt; nothing when the file is not there, since
// older runs did not write it. Throws InputError when it is there but broken:
// a line that is not "name: value", no "processors available" line or two of
// them, or a count that is not a whole number of at least 1.
std::optional<Machine> readRecordedMachine(const std::filesystem::path& directory);
