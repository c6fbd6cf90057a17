#include "report/input/csv_input.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "harness/input_files.h"
#include "harness/measurement_bounds.h"
#include "harness/printable_text.h"
#include "harness/text_format.h"
#include "report/input/input_error.h"

namespace {

std::vector<std::string> splitAtCommas(const std::string& line) {
    std::vector<std::string> fields;
    std::string::size_type begin = 0;
    for (;;) {
        const auto comma = line.find(',', begin);
        fields.push_back(line.substr(begin, comma - begin));
        if (comma == std::string::npos) return fields;
        begin = comma + 1;
    }
}

std::string fieldName(std::size_t column, const std::vector<std::string>& names) {
    return "field " + std::to_string(column + 1) + " (" + names.at(column) + ")";
}

// No line omp-speedup writes comes near this; a longer one means the file is
// something else, and reading on would only fill the memory.
constexpr std::size_t longestLine = 1 << 20;

struct ByteOrderMark {
    const char* bytes;
    std::size_t length;
    const char* description;
};

// Editors add these, and a line shown again in a message hides them.
const ByteOrderMark byteOrderMarks[] = {
    {"\xEF\xBB\xBF", 3, "a UTF-8 byte-order mark (bytes EF BB BF)"},
    {"\xFF\xFE", 2, "a UTF-16 byte-order mark (bytes FF FE)"},
    {"\xFE\xFF", 2, "a UTF-16 byte-order mark (bytes FE FF)"},
};

void checkFirstLine(const std::string& name, const std::string& line) {
    for (const ByteOrderMark& mark : byteOrderMarks) {
        if (line.compare(0, mark.length, mark.bytes, mark.length) == 0) {
            throw InputError(name, 1,
                             std::string("starts with ") + mark.description +
                                 ", which omp-speedup never writes");
        }
    }
}

// Hands each line to onLine as it is read, so that a large file is never held
// whole; the line's text may be moved from.
void forEachLine(const std::filesystem::path& file, std::FILE* opened,
                 const std::function<void(int, std::string&)>& onLine) {
    const std::string name = file.string();
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> fp(opened, &std::fclose);
    int nbLines = 0;
    std::string current;
    std::vector<char> buffer(65536);
    for (;;) {
        errno = 0;
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), fp.get());
        if (got == 0) {
            if (std::ferror(fp.get())) {
                throw InputError(name, 0, std::string("cannot read: ") + std::strerror(errno));
            }
            break;
        }
        std::size_t begin = 0;
        while (begin < got) {
            const char* start = buffer.data() + begin;
            const auto* end = static_cast<const char*>(std::memchr(start, '\n', got - begin));
            const std::size_t length =
                end != nullptr ? static_cast<std::size_t>(end - start) : got - begin;
            if (current.size() + length > longestLine) {
                throw InputError(name, nbLines + 1,
                                 "a line longer than " + std::to_string(longestLine) +
                                     " bytes: not a file omp-speedup writes");
            }
            current.append(start, length);
            begin += length;
            if (end == nullptr) break;
            ++begin;
            if (!current.empty() && current.back() == '\r') current.pop_back();
            if (nbLines == 0) checkFirstLine(name, current);
            onLine(++nbLines, current);
            current.clear();
        }
    }
    if (!current.empty()) {
        if (nbLines == 0) checkFirstLine(name, current);
        throw InputError(name, nbLines + 1,
                         "the last line has no line end (the file was cut short)");
    }
}

std::FILE* openedOrThrown(const std::filesystem::path& file, bool mayBeMissing) {
    const OpenedInput opened = openInputFile(file);
    if (opened.missing && mayBeMissing) return nullptr;
    if (opened.fp == nullptr) throw InputError(file.string(), 0, opened.problem);
    return opened.fp;
}

std::optional<std::size_t> readRows(const std::filesystem::path& file,
                                    const std::vector<std::string>& headers, bool mayBeMissing,
                                    const std::function<void(const CsvRow&)>& onRow) {
    std::FILE* fp = openedOrThrown(file, mayBeMissing);
    if (fp == nullptr) return std::nullopt;
    const std::string name = file.string();
    std::string expected = "\"" + headers.front() + "\"";
    for (std::size_t i = 1; i < headers.size(); ++i) expected += " or \"" + headers[i] + "\"";

    std::size_t header = headers.size();
    std::size_t nbColumns = 0;
    CsvRow row{0, {}};
    forEachLine(file, fp, [&](int line, std::string& text) {
        if (line == 1) {
            for (std::size_t i = 0; i < headers.size(); ++i)
                if (text == headers[i]) header = i;
            if (header == headers.size()) {
                throw InputError(name, 1,
                                 "expected the header " + expected + ", found \"" +
                                     printableExcerpt(text) + "\"");
            }
            nbColumns = splitAtCommas(headers[header]).size();
            return;
        }
        if (text.empty()) throw InputError(name, line, "empty line");
        row.line = line;
        row.fields = splitAtCommas(text);
        if (row.fields.size() != nbColumns) {
            throw InputError(name, line,
                             "expected " + std::to_string(nbColumns) + " fields, found " +
                                 std::to_string(row.fields.size()));
        }
        onRow(row);
    });
    if (header == headers.size()) {
        throw InputError(name, 1, "empty file, expected the header " + expected);
    }
    return header;
}

}  // namespace

std::optional<std::vector<std::string>> inputFileLinesIfAny(const std::filesystem::path& file) {
    std::FILE* fp = openedOrThrown(file, true);
    if (fp == nullptr) return std::nullopt;
    std::vector<std::string> lines;
    forEachLine(file, fp, [&lines](int, std::string& text) { lines.push_back(std::move(text)); });
    return lines;
}

std::size_t readCsvRows(const std::filesystem::path& file, const std::vector<std::string>& headers,
                        const std::function<void(const CsvRow&)>& onRow) {
    return *readRows(file, headers, false, onRow);
}

std::optional<std::size_t> readCsvRowsIfAny(const std::filesystem::path& file,
                                            const std::vector<std::string>& headers,
                                            const std::function<void(const CsvRow&)>& onRow) {
    return readRows(file, headers, true, onRow);
}

std::string printableExcerpt(const std::string& text) {
    constexpr std::size_t longest = 80;
    std::string shown = escapedControls(text.substr(0, longest));
    if (text.size() > longest) shown += "...";
    return shown;
}

std::string joinedHeader(const std::vector<std::string>& columnNames) {
    std::string header;
    for (const auto& name : columnNames) header += (header.empty() ? "" : ",") + name;
    return header;
}

int wholeNumberField(const std::filesystem::path& file, const CsvRow& row, std::size_t column,
                     const std::vector<std::string>& columnNames) {
    const std::string& text = row.fields.at(column);
    int value = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    if (error != std::errc() || end != last || text.empty()) {
        throw InputError(file.string(), row.line,
                         fieldName(column, columnNames) + ": expected a whole number, found \"" +
                             printableExcerpt(text) + "\"");
    }
    return value;
}

int wholeNumberAtLeast(const std::filesystem::path& file, const CsvRow& row, std::size_t column,
                       const std::vector<std::string>& columnNames, int minimum) {
    const int value = wholeNumberField(file, row, column, columnNames);
    if (value < minimum) {
        throw InputError(file.string(), row.line,
                         fieldName(column, columnNames) + ": expected at least " +
                             std::to_string(minimum) + ", found " + row.fields[column]);
    }
    return value;
}

double finiteNumberField(const std::filesystem::path& file, const CsvRow& row, std::size_t column,
                         const std::vector<std::string>& columnNames) {
    const std::string& text = row.fields.at(column);
    double value = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    if (error != std::errc() || end != last || text.empty() || !std::isfinite(value)) {
        throw InputError(file.string(), row.line,
                         fieldName(column, columnNames) +
                             ": expected a finite decimal number, found \"" +
                             printableExcerpt(text) + "\"");
    }
    return value;
}

double boundedNumberField(const std::filesystem::path& file, const CsvRow& row, std::size_t column,
                          const std::vector<std::string>& columnNames, double highest,
                          const std::string& why) {
    const double value = finiteNumberField(file, row, column, columnNames);
    if (value < 0) {
        throw InputError(file.string(), row.line,
                         fieldName(column, columnNames) + ": must not be negative, found " +
                             printableExcerpt(row.fields[column]));
    }
    if (value > highest) {
        throw InputError(file.string(), row.line,
                         fieldName(column, columnNames) + ": " +
                             printableExcerpt(row.fields[column]) + " cannot have been measured (" +
                             why + ")");
    }
    return value;
}

double rangedNumberField(const std::filesystem::path& file, const CsvRow& row, std::size_t column,
                         const std::vector<std::string>& columnNames, double lowest, double highest,
                         const std::string& why) {
    const double value = finiteNumberField(file, row, column, columnNames);
    if (value < lowest || value > highest) {
        throw InputError(file.string(), row.line,
                         fieldName(column, columnNames) + ": " +
                             printableExcerpt(row.fields[column]) + " cannot have been measured (" +
                             why + ")");
    }
    return value;
}

double piEstimateField(const std::filesystem::path& file, const CsvRow& row, std::size_t column,
                       const std::vector<std::string>& columnNames) {
    return rangedNumberField(file, row, column, columnNames, lowestPiEstimate, highestPiEstimate,
                             "a midpoint estimate lies from " + printed("%.6f", lowestPiEstimate) +
                                 " to " + printed("%.1f", highestPiEstimate));
}
