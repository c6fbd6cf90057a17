#pragma once

#include <cstddef>
#include <filesystem>

// Lines in a file; 0 when it does not exist.
std::size_t lineCount(const std::filesystem::path& file);

// Expects a result file to hold its header and nothing but whole, well-formed
// rows of nbFields fields (a missing or empty file passes).
void expectWholeRows(const std::filesystem::path& file, std::size_t nbFields);

// The same for out_vector.csv, out_pi.csv and out_runs.csv in a directory.
void expectWholeRowsInAllFiles(const std::filesystem::path& directory);
