#include "report/page/svg_inlining.h"

#include <stdexcept>

namespace {

// Whether `text` at `at` starts with `word`.
bool startsAt(const std::string& text, std::string::size_type at, const char* word) {
    return text.compare(at, std::char_traits<char>::length(word), word) == 0;
}

// After `id=` or `href=` comes a quote, either kind: returns where the value
// starts, or npos when no quote follows.
std::string::size_type valueStart(const std::string& text, std::string::size_type at) {
    if (at < text.size() && (text[at] == '"' || text[at] == '\'')) return at + 1;
    return std::string::npos;
}

bool attributeStart(const std::string& text, std::string::size_type at) {
    return at == 0 || text[at - 1] == ' ' || text[at - 1] == '\t' || text[at - 1] == '\n' ||
           text[at - 1] == '\r' || text[at - 1] == ':';
}

}  // namespace

std::string inlinedSvg(const std::string& svg, const std::string& prefix) {
    const std::string::size_type root = svg.find("<svg");
    if (root == std::string::npos) throw std::invalid_argument("no <svg> element in the chart");
    const std::string tag = prefix + "-";
    std::string out;
    out.reserve(svg.size() + svg.size() / 20);
    std::string::size_type at = root;
    while (at < svg.size()) {
        std::string::size_type value = std::string::npos;
        if (startsAt(svg, at, "id=") && attributeStart(svg, at)) {
            value = valueStart(svg, at + 3);
            if (value != std::string::npos) {
                out.append(svg, at, value - at);
                out += tag;
                at = value;
                continue;
            }
        } else if (startsAt(svg, at, "href=") && attributeStart(svg, at)) {
            value = valueStart(svg, at + 5);
            if (value != std::string::npos && value < svg.size() && svg[value] == '#') {
                out.append(svg, at, value + 1 - at);
                out += tag;
                at = value + 1;
                continue;
            }
        } else if (startsAt(svg, at, "url(#")) {
            out += "url(#" + tag;
            at += 5;
            continue;
        }
        out += svg[at++];
    }
    return out;
}
