#pragma once

#include <string>
#include <vector>

// printf into a string of whatever length the result needs: a figure is never
// cut short by the space set aside for it.
std::string printed(const char* format, ...)
    __attribute__((format(OMP_SPEEDUP_PRINTF_FORMAT, 1, 2)));

// A figure with `decimals` digits after the point; "-" for NaN, a figure that
// has no meaning. A value that rounds to zero prints without a minus sign.
std::string fixed(double value, int decimals);

// A count and its noun: "1 rank", "2 ranks".
std::string plural(int count, const char* one, const char* many);

// A range of counts and its noun: "2 to 9 threads", or "1 thread" when the
// range holds one count.
std::string span(int first, int last, const char* one, const char* many);

// "sizes 1000 to 9000", or "size 1000" when there is one.
std::string sizeSpan(int first, int last);

// The parts of `text` between separators: n separators make n + 1 parts, empty
// ones included, so that "a,,b" has three fields and "" has one.
std::vector<std::string> split(const std::string& text, char separator);

// The parts with `separator` between them: the inverse of split.
std::string joined(const std::vector<std::string>& parts, char separator);
