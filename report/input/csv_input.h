#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// One data line of a result file, split at its commas.
struct CsvRow {
    int line;
    std::vector<std::string> fields;
};

// Input files are read line by line without their line ends (LF or CRLF).
// Only a regular file is read. Every line must end with a line end: a missing
// one means the writer was cut off mid-line. The readers throw InputError
// naming the file (and the line) when it cannot be opened or read, is not a
// regular file, starts with a byte-order mark, holds an overlong line or was
// cut short.

// The lines of an input that older runs did not write, or nothing when there
// is no entry of that name at all. Anything else that keeps it from being read
// (no permission, a loop of links, a link to nothing) is an error.
std::optional<std::vector<std::string>> inputFileLinesIfAny(const std::filesystem::path& file);

// Reads a comma-separated file whose first line must be one of `headers`,
// handing each row to onRow as it is read; rows must have as many fields as
// that header. Returns which header the file has.
std::size_t readCsvRows(const std::filesystem::path& file, const std::vector<std::string>& headers,
                        const std::function<void(const CsvRow&)>& onRow);

// The same for a file that older runs did not write: nothing when there is no
// entry of that name at all.
std::optional<std::size_t> readCsvRowsIfAny(const std::filesystem::path& file,
                                            const std::vector<std::string>& headers,
                                            const std::function<void(const CsvRow&)>& onRow);

// Field readers for rows of `file`: the whole field must be the number, with
// nothing before or after it. Each throws InputError naming the field's column.
int wholeNumberField(const std::filesystem::path& file, const CsvRow& row, std::size_t column,
                     const std::vector<std::string>& columnNames);
// A whole number of at least `minimum`.
int wholeNumberAtLeast(const std::filesystem::path& file, const CsvRow& row, std::size_t column,
                       const std::vector<std::string>& columnNames, int minimum);
double finiteNumberField(const std::filesystem::path& file, const CsvRow& row, std::size_t column,
                         const std::vector<std::string>& columnNames);

// A finite number from 0 to `highest`; above it, the message says `why` no
// run can have measured it.
double boundedNumberField(const std::filesystem::path& file, const CsvRow& row, std::size_t column,
                          const std::vector<std::string>& columnNames, double highest,
                          const std::string& why);

// A finite number from `lowest` to `highest`; outside, the message says `why`
// no run can have measured it.
double rangedNumberField(const std::filesystem::path& file, const CsvRow& row, std::size_t column,
                         const std::vector<std::string>& columnNames, double lowest, double highest,
                         const std::string& why);

// A midpoint estimate of pi, within the bounds every sweep's estimate lies in.
double piEstimateField(const std::filesystem::path& file, const CsvRow& row, std::size_t column,
                       const std::vector<std::string>& columnNames);

// A field's text made safe to echo in a one-line message: control characters
// escaped, long text cut short.
std::string printableExcerpt(const std::string& text);

// The header line of a file with these columns.
std::string joinedHeader(const std::vector<std::string>& columnNames);
