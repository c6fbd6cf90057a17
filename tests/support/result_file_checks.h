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

// Expects out_runs.csv of a complete omp-speedup run: every measurement of the
// fixed study in sweep order (vector then pi, sizes ascending, the serial runs
// as team 1 then teams 2..9), each with between five and maxRuns runs numbered
// 1..n. Returns the number of run rows.
std::size_t expectFixedStudyRuns(const std::filesystem::path& runsFile, int maxRuns);
