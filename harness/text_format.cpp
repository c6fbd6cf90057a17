/*
 * Builds the short texts that messages and tables are made of: formatted figures, counts with
 * their nouns, and lists split or joined at a separator.
 */
#include "harness/text_format.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

std::string printed(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list again;
    // The first vsnprintf only measures and uses up its argument list, so the second, which
    // writes, needs a copy taken beforehand.
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text;
    if (length > 0) {
        // One character more for the null that vsnprintf writes, cut off again below. A negative
        // length, a formatting error, leaves the text empty.
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(again);
    return text;
}

std::string fixed(double value, int decimals) {
    if (std::isnan(value)) return "-";
    const double scale = std::pow(10.0, decimals);
    // With 2 decimals, -0.004 scales to -0.4 and rounds to -0, which equals 0, so it prints as
    // "0.00" and not "-0.00".
    if (std::round(value * scale) == 0) value = 0;
    return printed("%.*f", decimals, value);
}

std::string plural(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string span(int first, int last, const char* one, const char* many) {
    if (first == last) return plural(first, one, many);
    return std::to_string(first) + " to " + std::to_string(last) + " " + many;
}

std::string sizeSpan(int first, int last) {
    if (first == last) return "size " + std::to_string(first);
    return "sizes " + std::to_string(first) + " to " + std::to_string(last);
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type begin = 0;
    for (;;) {
        const std::string::size_type end = text.find(separator, begin);
        // For the last part end is npos, and the huge count that results is cut by substr to what
        // is left. After a separator at the very end, begin equals the text's size and the part is
        // empty.
        parts.push_back(text.substr(begin, end - begin));
        if (end == std::string::npos) return parts;
        begin = end + 1;
    }
}

std::string joined(const std::vector<std::string>& parts, char separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += separator;
        text += parts[i];
    }
    return text;
}
