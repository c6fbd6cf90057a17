#pragma once

#include <stdexcept>
#include <string>

// A result file that is missing or does not hold what the benchmark writes.
// The message reads "file:line: what is wrong", or "file: what is wrong" when
// no line is to blame.
class InputError : public std::runtime_error {
public:
    InputError(const std::string& fileName, int line, const std::string& problem)
        : std::runtime_error(fileName + (line > 0 ? ":" + std::to_string(line) : "") + ": " +
                             problem) {}
};

// A result file that holds its header and nothing more: its study ended
// before its first row. Beside another file's rows that is a gap to name,
// not a reason to refuse them.
class NoMeasurements : public InputError {
public:
    explicit NoMeasurements(const std::string& fileName)
        : InputError(fileName, 2, "no measurements after the header") {}
};
