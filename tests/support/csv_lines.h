#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The lines of a text file without their line ends (LF or CRLF).
std::vector<std::string> readLines(const std::filesystem::path& file);

// The lines of a text held in memory, split the same way.
std::vector<std::string> splitLines(const std::string& text);

// A comma-separated line split into its fields, without any unquoting.
std::vector<std::string> splitFields(const std::string& line);

// The whole content of a file, byte for byte.
std::string readFile(const std::filesystem::path& file);

// One measurement row of either result file, parsed.
struct ResultRow {
    int nbThreads;
    int size;
    double executionTime;
    double speedUp;
    double efficacity;
    double realEfficacity;
    std::string pi;  // kept as printed; empty for vector rows
};

std::vector<ResultRow> readResultRows(const std::filesystem::path& file);
