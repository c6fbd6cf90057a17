#include "report/csv_input.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "report/input_error.h"

namespace {

// Quotes have no special meaning. Empty fields are kept: "1,,3" gives three fields, "1," gives
// two, and an empty line gives one empty field.
std::vector<std::string> splitAtCommas(const std::string& line) {
    std::vector<std::string> fields;
    std::string::size_type begin = 0;
    for (;;) {
        const auto comma = line.find(',', begin);
        // With no comma left, comma is npos and the count reaches past the end, which substr cuts
        // down to the rest of the line.
        fields.push_back(line.substr(begin, comma - begin));
        if (comma == std::string::npos) return fields;
        begin = comma + 1;
    }
}

std::string fieldName(std::size_t column, const std::vector<std::string>& names) {
    return "field " + std::to_string(column + 1) + " (" + names.at(column) + ")";
}

std::string inputFileContent(const std::filesystem::path& file) {
    const std::string name = file.string();
    errno = 0;
    // Opened in binary mode, so that CR bytes arrive unchanged and inputFileLines is what removes
    // them.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> fp(std::fopen(name.c_str(), "rb"),
                                                       &std::fclose);
    if (!fp) throw InputError(name, 0, std::string("cannot open: ") + std::strerror(errno));
    std::string content;
    char buffer[65536];
    for (;;) {
        errno = 0;
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, fp.get());
        content.append(buffer, got);
        // Only a short count ends the loop, and ferror then tells a failed read from the end of
        // the file. A file of exactly 65536 bytes takes a second read, which gets 0.
        if (got == sizeof buffer) continue;
        if (std::ferror(fp.get())) {
            throw InputError(name, 0, std::string("cannot read: ") + std::strerror(errno));
        }
        return content;
    }
}

}  // namespace

std::vector<std::string> inputFileLines(const std::filesystem::path& file) {
    const std::string content = inputFileContent(file);
    std::vector<std::string> lines;
    std::string::size_type begin = 0;
    while (begin < content.size()) {
        const auto end = content.find('\n', begin);
        if (end == std::string::npos) {
            throw InputError(file.string(), static_cast<int>(lines.size()) + 1,
                             "the last line has no line end (the file was cut short)");
        }
        std::string text = content.substr(begin, end - begin);
        begin = end + 1;
        // A line of only CR LF becomes an empty string and keeps its place, so that elements still
        // match line numbers.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        lines.push_back(std::move(text));
    }
    return lines;
}

std::string printableExcerpt(const std::string& text) {
    constexpr std::size_t longest = 80;
    std::string shown;
    for (const char c : text.substr(0, longest)) {
        const auto byte = static_cast<unsigned char>(c);
        shown += byte < 0x20 || byte == 0x7f ? '?' : c;
    }
    if (text.size() > longest) shown += "...";
    return shown;
}

std::string joinedHeader(const std::vector<std::string>& columnNames) {
    std::string header;
    for (const auto& name : columnNames) header += (header.empty() ? "" : ",") + name;
    return header;
}

std::vector<CsvRow> readCsvFile(const std::filesystem::path& file, const std::string& header) {
    const std::string name = file.string();
    const std::vector<std::string> lines = inputFileLines(file);
    if (lines.empty())
        throw InputError(name, 1, "empty file, expected the header \"" + header + "\"");

    const std::size_t nbColumns = splitAtCommas(header).size();
    std::vector<CsvRow> rows;
    for (int line = 1; line <= static_cast<int>(lines.size()); ++line) {
        const std::string& text = lines[line - 1];
        if (line == 1) {
            if (text != header) {
                throw InputError(name, line,
                                 "expected the header \"" + header + "\", found \"" +
                                     printableExcerpt(text) + "\"");
            }
            continue;
        }
        // Needed beside the count below: an empty line splits into one field, which a one-column
        // file would accept.
        if (text.empty()) throw InputError(name, line, "empty line");
        std::vector<std::string> fields = splitAtCommas(text);
        if (fields.size() != nbColumns) {
            throw InputError(name, line,
                             "expected " + std::to_string(nbColumns) + " fields, found " +
                                 std::to_string(fields.size()));
        }
        rows.push_back(CsvRow{line, std::move(fields)});
    }
    return rows;
}

int wholeNumberField(const std::filesystem::path& file, const CsvRow& row, std::size_t column,
                     const std::vector<std::string>& columnNames) {
    const std::string& text = row.fields.at(column);
    int value = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    // from_chars skips no spaces and takes no plus sign, so " 12" and "+12" fail at once, while
    // "12x" stops at the x and fails because end is not last.
    if (error != std::errc() || end != last || text.empty()) {
        throw InputError(file.string(), row.line,
                         fieldName(column, columnNames) + ": expected a whole number, found \"" +
                             printableExcerpt(text) + "\"");
    }
    return value;
}

double finiteNumberField(const std::filesystem::path& file, const CsvRow& row, std::size_t column,
                         const std::vector<std::string>& columnNames) {
    const std::string& text = row.fields.at(column);
    double value = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    // from_chars reads "inf" and "nan" without an error, so isfinite has to refuse them.
    if (error != std::errc() || end != last || text.empty() || !std::isfinite(value)) {
        throw InputError(file.string(), row.line,
                         fieldName(column, columnNames) +
                             ": expected a finite decimal number, found \"" +
                             printableExcerpt(text) + "\"");
    }
    return value;
}
