/*
 * Reads result files back for the tests in steps that build on one another: the bytes, the lines,
 * the fields of a line and the parsed rows. A file that cannot be opened and a row that is too
 * short throw std::runtime_error.
 */
#include "tests/support/csv_lines.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    // A final line end adds no empty line: "a\nb\n" and "a\nb" both give two lines.
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> readLines(const std::filesystem::path& file) {
    return splitLines(readFile(file));
}

std::vector<std::string> splitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::string::size_type begin = 0;
    for (;;) {
        // Without a further comma, substr takes the rest of the line, so "a,," gives three fields
        // and an empty line gives one.
        const auto comma = line.find(',', begin);
        fields.push_back(line.substr(begin, comma - begin));
        if (comma == std::string::npos) return fields;
        begin = comma + 1;
    }
}

std::vector<ResultRow> readResultRows(const std::filesystem::path& file) {
    const std::vector<std::string> lines = readLines(file);
    std::vector<ResultRow> rows;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> fields = splitFields(lines[i]);
        if (fields.size() < 6) throw std::runtime_error("short row: " + lines[i]);
        rows.push_back(ResultRow{std::stoi(fields[0]), std::stoi(fields[1]), std::stod(fields[2]),
                                 std::stod(fields[3]), std::stod(fields[4]), std::stod(fields[5]),
                                 fields.size() > 6 ? fields[6] : std::string()});
    }
    return rows;
}
