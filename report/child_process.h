#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Where the command interpreter would find a program of that name on PATH;
// nothing when there is none.
std::optional<std::filesystem::path> findProgramOnPath(const std::string& name);

// Runs a program with exactly these arguments, no shell in between, and waits
// for it. Its standard input is empty; its standard output and error both go
// to outputFile. Returns the exit status (a program killed by a signal counts
// as a failure). Throws std::runtime_error when it cannot be started.
int runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& outputFile);
