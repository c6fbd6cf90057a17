#pragma once

#include <cstdint>
#include <cstdio>

// One formatted line written to a text file that is opened for just that line.
// Failures throw OutputError naming the file and the system's reason; the
// file is then cut back to its length before the call.
class LineWriter {
public:
    LineWriter(const char* fileName, const char* mode);
    ~LineWriter();
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // The formats are checked as printf formats of the dialect the build
    // prints with (cmake/Warnings.cmake).
    void print(const char* format, ...) __attribute__((format(OMP_SPEEDUP_PRINTF_FORMAT, 2, 3)));
    void close();

private:
    [[noreturn]] void fail(const char* action, int error);

    const char* fileName;
    std::uintmax_t lengthBefore;
    std::FILE* fp;
};
