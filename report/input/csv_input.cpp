#include "report/input/csv_input.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <stdexcept>
#include <utility>

#include "harness/input_files.h"
#include "harness/measurement_bounds.h"
#include "harness/printable_text.h"
#include "harness/text_format.h"
#include "report/input/input_error.h"

namespace {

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
        // A line shorter than the mark cannot match, since compare stops at the line's end and
        // then weighs the lengths.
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
    // From here the file is closed on every way out, also when onLine throws.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> fp(opened, &std::fclose);
    int nbLines = 0;
    std::string current;
    std::vector<char> buffer(65536);
    for (;;) {
        errno = 0;
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), fp.get());
        // A short read is not taken for the end; only a read of nothing is, and ferror then tells
        // a failure from the end of the file.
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
            // Tested before the append, so that current never grows past the limit even in a file
            // without line ends. A CR before the LF counts towards it.
            if (current.size() + length > longestLine) {
                throw InputError(name, nbLines + 1,
                                 "a line longer than " + std::to_string(longestLine) +
                                     " bytes: not a file omp-speedup writes");
            }
            current.append(start, length);
            begin += length;
            // With no LF in the rest of the buffer, the piece stays in current and the next read
            // adds to it. A line read as "ab" and then "cd\n" is handed over once, as "abcd".
            if (end == nullptr) break;
            ++begin;
            // Done on the joined line rather than on the buffer, so that a CR ending one read and
            // the LF starting the next still make one line end.
            if (!current.empty() && current.back() == '\r') current.pop_back();
            if (nbLines == 0) checkFirstLine(name, current);
            onLine(++nbLines, current);
            current.clear();
        }
    }
    // Bytes left over mean that the final LF is absent. The mark is looked for first, because a
    // file without a single LF has not been through checkFirstLine yet.
    if (!current.empty()) {
        if (nbLines == 0) checkFirstLine(name, current);
        throw InputError(name, nbLines + 1,
                         "the last line has no line end (the file was cut short)");
    }
}

// Null comes back only for a missing file that the caller allows to be missing; any other failure
// to open throws. The caller owns the returned file and hands it to forEachLine, which closes it.
std::FILE* openedOrThrown(const std::filesystem::path& file, bool mayBeMissing) {
    const OpenedInput opened = openInputFile(file);
    if (opened.missing && mayBeMissing) return nullptr;
    if (opened.fp == nullptr) throw InputError(file.string(), 0, opened.problem);
    return opened.fp;
}

// Why `names` is not a header of `format`, or nothing when it is one.
enum class HeaderFault { none, notThisFile, missingColumn };

// The first pass refuses empty, repeated or misplaced names, the second looks for columns that
// every layout has. Take a format of a, b and c, with c not in every layout: "b,a" and "a,b,x"
// pass, "a,x,b" is another file, and "a" lacks b. `missing` must be empty on entry, as the result
// depends on it.
HeaderFault headerFault(const std::vector<std::string>& names, const CsvFileFormat& format,
                        std::string& missing) {
    std::set<std::string> seen;
    bool anyUnknown = false;
    for (const std::string& name : names) {
        if (name.empty() || !seen.insert(name).second) return HeaderFault::notThisFile;
        // A newer writer appends its columns after all of ours.
        if (format.hasColumn(name) && anyUnknown) return HeaderFault::notThisFile;
        if (!format.hasColumn(name)) anyUnknown = true;
    }
    for (const std::string& column : format.columns) {
        if (seen.count(column) == 0 && format.inEveryLayout(column)) {
            // Beside names of no layout of ours, the file is another file.
            if (anyUnknown) return HeaderFault::notThisFile;
            missing += (missing.empty() ? "\"" : ", \"") + column + "\"";
        }
    }
    return missing.empty() ? HeaderFault::none : HeaderFault::missingColumn;
}

std::optional<CsvColumns> readRows(const std::filesystem::path& file, const CsvFileFormat& format,
                                   bool mayBeMissing,
                                   const std::function<void(const CsvRow&)>& onRow) {
    std::FILE* fp = openedOrThrown(file, mayBeMissing);
    if (fp == nullptr) return std::nullopt;
    const std::string name = file.string();
    const std::vector<std::string> headers = format.readableHeaders();
    std::string expected = "\"" + headers.front() + "\"";
    for (std::size_t i = 1; i < headers.size(); ++i) expected += " or \"" + headers[i] + "\"";

    std::optional<CsvColumns> columns;
    // One row object serves the whole file, and its columns pointer leads into the local
    // `columns`. A callback must copy what it wants to keep, since the next line overwrites the
    // fields and the pointer does not outlast this call.
    CsvRow row{0, {}, nullptr};
    forEachLine(file, fp, [&](int line, std::string& text) {
        if (line == 1) {
            std::vector<std::string> names = split(text, ',');
            std::string missing;
            const HeaderFault fault = headerFault(names, format, missing);
            if (fault == HeaderFault::notThisFile) {
                throw InputError(name, 1,
                                 "expected the header " + expected + ", found \"" +
                                     printableExcerpt(text) + "\"");
            }
            if (fault == HeaderFault::missingColumn) {
                throw InputError(name, 1,
                                 "no column " + missing + " in the header \"" +
                                     printableExcerpt(text) + "\", which every layout of " +
                                     format.fileName + " has");
            }
            columns.emplace(std::move(names));
            row.columns = &*columns;
            return;
        }
        if (text.empty()) throw InputError(name, line, "empty line");
        row.line = line;
        row.fields = split(text, ',');
        if (row.fields.size() != columns->size()) {
            throw InputError(name, line,
                             "expected " + std::to_string(columns->size()) + " fields, found " +
                                 std::to_string(row.fields.size()));
        }
        onRow(row);
    });
    // Still unset only when forEachLine found no line at all. A file with just its header passes,
    // without a call of onRow.
    if (!columns) throw InputError(name, 1, "empty file, expected the header " + expected);
    return columns;
}

}  // namespace

std::optional<std::vector<std::string>> inputFileLinesIfAny(const std::filesystem::path& file) {
    std::FILE* fp = openedOrThrown(file, true);
    if (fp == nullptr) return std::nullopt;
    std::vector<std::string> lines;
    forEachLine(file, fp, [&lines](int, std::string& text) { lines.push_back(std::move(text)); });
    return lines;
}

bool CsvColumns::has(const std::string& name) const {
    return std::find(names_.begin(), names_.end(), name) != names_.end();
}

// readRows accepts a row only with as many fields as there are names, so a position found here
// also fits CsvRow::fields.
std::size_t CsvColumns::positionOf(const std::string& name) const {
    const auto found = std::find(names_.begin(), names_.end(), name);
    if (found == names_.end()) throw std::logic_error("no column " + name + " to read");
    return static_cast<std::size_t>(found - names_.begin());
}

std::string CsvRow::fieldName(const std::string& column) const {
    return "field " + std::to_string(columns->positionOf(column) + 1) + " (" + column + ")";
}

CsvColumns readCsvRows(const std::filesystem::path& file, const CsvFileFormat& format,
                       const std::function<void(const CsvRow&)>& onRow) {
    // With false, readRows either throws or returns columns, so there is a value to take.
    return *readRows(file, format, false, onRow);
}

std::optional<CsvColumns> readCsvRowsIfAny(const std::filesystem::path& file,
                                           const CsvFileFormat& format,
                                           const std::function<void(const CsvRow&)>& onRow) {
    return readRows(file, format, true, onRow);
}

std::string printableExcerpt(const std::string& text) {
    constexpr std::size_t longest = 80;
    // Cut first and escaped after, so that no escape is cut in half; the limit counts bytes of the
    // original text.
    std::string shown = escapedControls(text.substr(0, longest));
    if (text.size() > longest) shown += "...";
    return shown;
}

int wholeNumberField(const std::filesystem::path& file, const CsvRow& row,
                     const std::string& column) {
    const std::string& text = row.field(column);
    int value = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    // A number too large for int sets error although all its digits were read, so comparing end
    // with last would not catch it.
    if (error != std::errc() || end != last || text.empty()) {
        throw InputError(file.string(), row.line,
                         row.fieldName(column) + ": expected a whole number, found \"" +
                             printableExcerpt(text) + "\"");
    }
    return value;
}

int wholeNumberAtLeast(const std::filesystem::path& file, const CsvRow& row,
                       const std::string& column, int minimum) {
    const int value = wholeNumberField(file, row, column);
    if (value < minimum) {
        // The text is echoed as it is: having been read as a whole number, it holds only digits
        // and perhaps a minus sign.
        throw InputError(file.string(), row.line,
                         row.fieldName(column) + ": expected at least " + std::to_string(minimum) +
                             ", found " + row.field(column));
    }
    return value;
}

double finiteNumberField(const std::filesystem::path& file, const CsvRow& row,
                         const std::string& column) {
    const std::string& text = row.field(column);
    double value = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    // Exponents are read, so "1e3" is 1000. A value beyond the range of double, such as "1e999",
    // comes back as an error, whereas "inf" and "nan" parse and are stopped by isfinite.
    if (error != std::errc() || end != last || text.empty() || !std::isfinite(value)) {
        throw InputError(file.string(), row.line,
                         row.fieldName(column) + ": expected a finite decimal number, found \"" +
                             printableExcerpt(text) + "\"");
    }
    return value;
}

double boundedNumberField(const std::filesystem::path& file, const CsvRow& row,
                          const std::string& column, double highest, const std::string& why) {
    const double value = finiteNumberField(file, row, column);
    // Kept apart from the upper test to give a message of its own. Zero passes, and so does
    // `highest` itself.
    if (value < 0) {
        throw InputError(file.string(), row.line,
                         row.fieldName(column) + ": must not be negative, found " +
                             printableExcerpt(row.field(column)));
    }
    if (value > highest) {
        throw InputError(file.string(), row.line,
                         row.fieldName(column) + ": " + printableExcerpt(row.field(column)) +
                             " cannot have been measured (" + why + ")");
    }
    return value;
}

double rangedNumberField(const std::filesystem::path& file, const CsvRow& row,
                         const std::string& column, double lowest, double highest,
                         const std::string& why) {
    const double value = finiteNumberField(file, row, column);
    // Both ends belong to the range. NaN would slip through these comparisons, but
    // finiteNumberField has already refused it.
    if (value < lowest || value > highest) {
        throw InputError(file.string(), row.line,
                         row.fieldName(column) + ": " + printableExcerpt(row.field(column)) +
                             " cannot have been measured (" + why + ")");
    }
    return value;
}

double piEstimateField(const std::filesystem::path& file, const CsvRow& row,
                       const std::string& column) {
    // The bounds are rounded only in the message; the test uses their full values.
    return rangedNumberField(file, row, column, lowestPiEstimate, highestPiEstimate,
                             "a midpoint estimate lies from " + printed("%.6f", lowestPiEstimate) +
                                 " to " + printed("%.1f", highestPiEstimate));
}
