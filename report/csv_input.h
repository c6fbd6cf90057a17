#pragma once

#include <filesystem>
#include <string>
#include <vector>

// One data line of a result file, split at its commas.
struct CsvRow {
    int line;
    std::vector<std::string> fields;
};

// The whole content of an input file. Throws InputError naming the file when
// it cannot be opened or read.
std::string inputFileContent(const std::filesystem::path& file);

// Reads a comma-separated file whose first line must be exactly `header`, and
// whose every line must end with a line end (LF or CRLF): a missing one means
// the writer was cut off mid-row. Rows must have as many fields as the header.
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
