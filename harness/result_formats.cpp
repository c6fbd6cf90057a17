#include "harness/result_formats.h"

namespace {

std::string joined(const std::vector<std::string>& columns) {
    std::string header;
    for (const std::string& column : columns) header += (header.empty() ? "" : ",") + column;
    return header;
}

}  // namespace

std::string CsvFileFormat::header() const { return joined(columns); }

std::vector<std::string> CsvFileFormat::readableHeaders() const {
    std::vector<std::string> headers{header()};
    for (const auto& older : olderColumns) headers.push_back(joined(older));
    return headers;
}
