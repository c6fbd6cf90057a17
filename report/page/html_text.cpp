/*
 * Copies the text byte by byte into a new string with markup characters as references. The
 * ampersand is one of them, so escaping twice would show the references themselves.
 */
#include "report/page/html_text.h"

#include "harness/printable_text.h"

std::string htmlEscaped(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            case '\t':
            case '\n':
                escaped += c;
                break;
            default:
                // Plain char may be signed; the cast keeps a UTF-8 byte such as 0xC3 at 195, not
                // -61.
                if (isControlByte(static_cast<unsigned char>(c)))
                    escaped += "\xEF\xBF\xBD";
                else
                    escaped += c;
        }
    }
    return escaped;
}
