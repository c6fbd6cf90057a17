/*
 * Joins column names into the header lines that are written and accepted, and looks columns up by
 * exact name.
 */
#include "harness/result_formats.h"

#include <algorithm>

#include "harness/text_format.h"

std::string CsvFileFormat::header() const { return joined(columns, ','); }

std::vector<std::string> CsvFileFormat::readableHeaders() const {
    std::vector<std::string> headers{header()};
    for (const auto& older : olderColumns) headers.push_back(joined(older, ','));
    return headers;
}

bool CsvFileFormat::hasColumn(const std::string& column) const {
    return std::find(columns.begin(), columns.end(), column) != columns.end();
}

// With no older layouts all_of holds for the empty list, so having the column now is enough.
bool CsvFileFormat::inEveryLayout(const std::string& column) const {
    if (!hasColumn(column)) return false;
    return std::all_of(olderColumns.begin(), olderColumns.end(), [&](const auto& older) {
        return std::find(older.begin(), older.end(), column) != older.end();
    });
}
