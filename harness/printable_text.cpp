/*
 * Makes text from outside fit for a terminal message or a single line of a file. escapedControls
 * lets the reader see which bytes were there, at the cost of a longer text, while oneLineText
 * overwrites each control byte in place and keeps the length.
 */
#include "harness/printable_text.h"

#include <cstdio>

namespace {

std::string hexEscape(unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02x", byte);
    return text;
}

}  // namespace

std::string escapedControls(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where plain char is signed, bytes from 0x80 up would be negative and match none of the
        // values compared below.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            shown += "\\n";
        } else if (byte == '\t') {
            shown += "\\t";
        } else if (byte == '\r') {
            shown += "\\r";
        } else if (isControlByte(byte)) {
            shown += hexEscape(byte);
        } else if (byte == 0xc2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            // U+0080..U+009F in UTF-8: some terminals act on them like on ESC.
            shown += hexEscape(byte) + hexEscape(static_cast<unsigned char>(text[++i]));
        } else {
            shown += text[i];
        }
    }
    return shown;
}

bool isControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

std::string oneLineText(std::string text) {
    for (char& c : text)
        if (isControlByte(static_cast<unsigned char>(c))) c = '?';
    return text;
}
