#pragma once

#include <filesystem>
#include <string>
#include <vector>

// One data line of a result file, split at its commas.
struct CsvRow {
    int line;
    std::vector<std::string> fields;
};

// The lines of an input file without their line ends (LF or CRLF); line n is
// element n - 1. Every line must end with a line end: a missing one means the
// writer was cut off mid-line. Throws InputError naming the file when it
// cannot be opened or read, or was cut short.
std::vector<std::string> inputFileLines(const std::filesystem::path& file);

// Reads a comma-separated file (see inputFileLines) whose first line must be
// exactly `header`. Rows must have as many fields as the header.
// Throws InputError naming the file and the first offending line.
std::vector<CsvRow> readCsvFile(const std::filesystem::path& file, const std::string& header);

// Field readers for rows of `file`: the whole field must be the number, with
// nothing before or after it. Each throws InputError naming the field's column.
int wholeNumberField(const std::filesystem::path& file, const CsvRow& row, std::size_t column,
                     const std::vector<std::string>& columnNames);
double finiteNumberField(const std::filesystem::path& file, const CsvRow& row, std::size_t column,
                         const std::vector<std::string>& columnNames);

// A field's text made safe to echo in a one-line message: control bytes shown
// as '?', long text cut short.
std::string printableExcerpt(const std::string& text);

// The header line of a file with these columns.
std::string joinedHeader(const std::vector<std::string>& columnNames);
