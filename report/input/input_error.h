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
