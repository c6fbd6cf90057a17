#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness/result_formats.h"

// Where the columns of a result file stand, as its own header line names them.
class CsvColumns {
public:
    CsvColumns() = default;
    explicit CsvColumns(std::vector<std::string> names) : names_(std::move(names)) {}
    // Whether the file has the column: a column appended after the file's
    // layout was written is not recorded in it.
    bool has(const std::string& name) const;
    // Where the column stands, counted from 0. Throws std::logic_error for a
    // column the file does not have: a reader asks has() first for a column
    // that older layouts lack.
    std::size_t positionOf(const std::string& name) const;
    std::size_t size() const { return names_.size(); }

private:
    std::vector<std::string> names_;
};

// One data line of a result file, split at its commas.
struct CsvRow {
    int line;
    std::vector<std::string> fields;
    const CsvColumns* columns;

    bool has(const std::string& column) const { return columns->has(column); }
    const std::string& field(const std::string& column) const {
        return fields.at(columns->positionOf(column));
    }
    // "field 3 (size)": a column as messages name it, by its place in this file.
    std::string fieldName(const std::string& column) const;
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

// Reads a comma-separated file of `format`, handing each row to onRow as it is
// read; rows must have as many fields as the header. The header must have
// every column that all of the format's layouts have, each column once, and
// may have columns of a newer writer after all of the format's own; anything
// else is refused naming the file and the columns it lacks, or the headers
// expected. Returns where the file's columns stand.
CsvColumns readCsvRows(const std::filesystem::path& file, const CsvFileFormat& format,
                       const std::function<void(const CsvRow&)>& onRow);

// The same for a file that older runs did not write: nothing when there is no
// entry of that name at all.
std::optional<CsvColumns> readCsvRowsIfAny(const std::filesystem::path& file,
                                           const CsvFileFormat& format,
                                           const std::function<void(const CsvRow&)>& onRow);

// Field readers for rows of `file`: the whole field must be the number, with
// nothing before or after it. Each throws InputError naming the field's column.
int wholeNumberField(const std::filesystem::path& file, const CsvRow& row,
                     const std::string& column);
// A whole number of at least `minimum`.
int wholeNumberAtLeast(const std::filesystem::path& file, const CsvRow& row,
                       const std::string& column, int minimum);
double finiteNumberField(const std::filesystem::path& file, const CsvRow& row,
                         const std::string& column);

// A finite number from 0 to `highest`; above it, the message says `why` no
// run can have measured it.
double boundedNumberField(const std::filesystem::path& file, const CsvRow& row,
                          const std::string& column, double highest, const std::string& why);

// A finite number from `lowest` to `highest`; outside, the message says `why`
// no run can have measured it.
double rangedNumberField(const std::filesystem::path& file, const CsvRow& row,
                         const std::string& column, double lowest, double highest,
                         const std::string& why);

// A midpoint estimate of pi, within the bounds every sweep's estimate lies in.
double piEstimateField(const std::filesystem::path& file, const CsvRow& row,
                       const std::string& column);

// A field's text made safe to echo in a one-line message: control characters
// escaped, long text cut short.
std::string printableExcerpt(const std::string& text);
