#include "harness/line_writer.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "harness/output_error.h"

namespace {

std::uintmax_t currentLength(const char* fileName, const char* mode) {
    if (mode[0] == 'w') return 0;
    std::error_code ignored;
    const std::uintmax_t length = std::filesystem::file_size(fileName, ignored);
    return ignored ? 0 : length;
}

}  // namespace

LineWriter::LineWriter(const char* fileName, const char* mode)
    : fileName(fileName), lengthBefore(currentLength(fileName, mode)), fp(nullptr) {
    errno = 0;
    fp = std::fopen(fileName, mode);
    if (fp == nullptr) fail("open", errno);
}

LineWriter::~LineWriter() {
    if (fp != nullptr) std::fclose(fp);
}

void LineWriter::print(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    errno = 0;
    const int written = std::vfprintf(fp, format, arguments);
    va_end(arguments);
    if (written < 0) fail("write", errno);
}

void LineWriter::close() {
    // The line may still sit in the stream's buffer: a full disk shows up here.
    errno = 0;
    const int status = std::fclose(fp);
    fp = nullptr;
    if (status != 0) fail("write", errno);
}

void LineWriter::fail(const char* action, int error) {
    if (fp != nullptr) {
        std::fclose(fp);
        fp = nullptr;
    }
    // Cut back whatever part of the line reached the file, so that it ends on a
    // whole row. Nothing more can be done if that fails too.
    std::error_code ignored;
    if (std::filesystem::is_regular_file(fileName, ignored) &&
        std::filesystem::file_size(fileName, ignored) > lengthBefore) {
        std::filesystem::resize_file(fileName, lengthBefore, ignored);
    }
    const std::string reason = error != 0 ? std::strerror(error) : "unknown error";
    throw OutputError(std::string("cannot ") + action + " " + fileName + ": " + reason);
}
