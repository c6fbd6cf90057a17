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

    // Checked as standard printf formats: on mingw plain "printf" would mean
    // msvcrt's dialect, which the build replaces with mingw's own printf.
    void print(const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
    void close();

private:
    [[noreturn]] void fail(const char* action, int error);

    const char* fileName;
    std::uintmax_t lengthBefore;
    std::FILE* fp;
};
