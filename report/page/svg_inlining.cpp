#include "report/page/svg_inlining.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// What a chart draws with: shapes, text, their groups and the definitions
// they reuse. No script, no foreignObject, no link, no image, no style sheet,
// no animation: nothing that runs, loads or reaches out of the chart.
const char* const chartElements[] = {
    "svg",         "g",      "defs",    "title",          "desc",           "path",
    "rect",        "circle", "ellipse", "line",           "polyline",       "polygon",
    "text",        "tspan",  "use",     "clipPath",       "filter",         "feFlood",
    "feComposite", "symbol", "marker",  "linearGradient", "radialGradient", "stop",
};

// The attributes those elements are drawn with. No event handler, no style
// (it can load what it names), and href only as a reference to the chart's
// own definitions (checked below).
const char* const chartAttributes[] = {
    "id",
    "x",
    "y",
    "x1",
    "y1",
    "x2",
    "y2",
    "dx",
    "dy",
    "cx",
    "cy",
    "r",
    "rx",
    "ry",
    "width",
    "height",
    "d",
    "points",
    "transform",
    "viewBox",
    "preserveAspectRatio",
    "fill",
    "fill-opacity",
    "fill-rule",
    "stroke",
    "stroke-width",
    "stroke-linecap",
    "stroke-linejoin",
    "stroke-dasharray",
    "stroke-dashoffset",
    "stroke-opacity",
    "stroke-miterlimit",
    "opacity",
    "color",
    "font-family",
    "font-size",
    "font-weight",
    "font-style",
    "text-anchor",
    "dominant-baseline",
    "clip-path",
    "clip-rule",
    "clipPathUnits",
    "filter",
    "filterUnits",
    "flood-color",
    "flood-opacity",
    "result",
    "in",
    "in2",
    "operator",
    "offset",
    "stop-color",
    "stop-opacity",
    "gradientUnits",
    "markerWidth",
    "markerHeight",
    "refX",
    "refY",
    "orient",
    "visibility",
    "href",
    "xlink:href",
    "xmlns",
    "xmlns:xlink",
    "xml:space",
    "version",
};

template <std::size_t N>
bool listed(const char* const (&names)[N], const std::string& name) {
    return std::any_of(std::begin(names), std::end(names),
                       [&](const char* listedName) { return name == listedName; });
}

bool isNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == ':' || c == '.';
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct Attribute {
    std::string name;
    char quote;
    std::string value;
};

struct Tag {
    std::string name;
    std::vector<Attribute> attributes;
    bool closing = false;
    bool empty = false;  // <name/>
};

// Reads the tag that starts at `at` (its '<'); returns where it ends (past
// its '>'), or npos when the text ends inside it or it is not well formed.
std::string::size_type readTag(const std::string& text, std::string::size_type at, Tag& tag) {
    std::string::size_type p = at + 1;
    if (p < text.size() && text[p] == '/') {
        tag.closing = true;
        ++p;
    }
    const std::string::size_type nameStart = p;
    while (p < text.size() && isNameByte(text[p])) ++p;
    if (p == nameStart) return std::string::npos;
    tag.name = text.substr(nameStart, p - nameStart);
    for (;;) {
        while (p < text.size() && isSpace(text[p])) ++p;
        if (p >= text.size()) return std::string::npos;
        if (text[p] == '>') return p + 1;
        if (text[p] == '/' && !tag.closing) {
            if (p + 1 < text.size() && text[p + 1] == '>') {
                tag.empty = true;
                return p + 2;
            }
            return std::string::npos;
        }
        if (tag.closing) return std::string::npos;
        const std::string::size_type attributeStart = p;
        while (p < text.size() && isNameByte(text[p])) ++p;
        if (p == attributeStart) return std::string::npos;
        Attribute attribute{text.substr(attributeStart, p - attributeStart), '"', {}};
        while (p < text.size() && isSpace(text[p])) ++p;
        if (p >= text.size() || text[p] != '=') return std::string::npos;
        ++p;
        while (p < text.size() && isSpace(text[p])) ++p;
        if (p >= text.size() || (text[p] != '"' && text[p] != '\'')) return std::string::npos;
        attribute.quote = text[p];
        const std::string::size_type valueEnd = text.find(attribute.quote, p + 1);
        if (valueEnd == std::string::npos) return std::string::npos;
        attribute.value = text.substr(p + 1, valueEnd - p - 1);
        if (attribute.value.find('<') != std::string::npos) return std::string::npos;
        tag.attributes.push_back(attribute);
        p = valueEnd + 1;
    }
}

// An attribute as the page takes it, its ids and references to them given
// the chart's tag; empty when the chart may not hold it.
std::string keptAttribute(const Attribute& attribute, const std::string& tag) {
    const std::string& name = attribute.name;
    std::string value = attribute.value;
    if (!listed(chartAttributes, name)) return {};
    // The page decodes character references in a value (u&#114;l(...) is
    // url(...)), and CSS reads url( in any case: a chart's numbers, colours,
    // fonts and references need neither.
    if (value.find('&') != std::string::npos) return {};
    std::string lowered = value;
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "id") {
        value = tag + value;
    } else if (name == "href" || name == "xlink:href") {
        // Only a reference to a definition of the same chart.
        if (value.empty() || value[0] != '#') return {};
        value = "#" + tag + value.substr(1);
    } else {
        // A paint or clip may name a definition, url(#id), but nothing else.
        std::string rewritten;
        std::string::size_type from = 0;
        for (std::string::size_type at = lowered.find("url("); at != std::string::npos;
             at = lowered.find("url(", from)) {
            if (value.compare(at, 5, "url(#") != 0) return {};
            rewritten.append(value, from, at + 5 - from);
            rewritten += tag;
            from = at + 5;
        }
        rewritten.append(value, from, std::string::npos);
        value = rewritten;
    }
    return " " + name + "=" + attribute.quote + value + attribute.quote;
}

// Where the root element starts: a tag named svg, not a longer name.
std::string::size_type rootStart(const std::string& svg) {
    for (std::string::size_type at = svg.find("<svg"); at != std::string::npos;
         at = svg.find("<svg", at + 1)) {
        const std::string::size_type after = at + 4;
        if (after < svg.size() && (isSpace(svg[after]) || svg[after] == '>' || svg[after] == '/'))
            return at;
    }
    return std::string::npos;
}

}  // namespace

std::string inlinedSvg(const std::string& svg, const std::string& prefix) {
    const std::string::size_type root = rootStart(svg);
    if (root == std::string::npos) throw std::invalid_argument("no <svg> element in the chart");
    const std::string tag = prefix + "-";
    std::string out;
    out.reserve(svg.size() + svg.size() / 20);
    std::vector<std::string> open;  // the elements kept and not yet closed
    int skippedDepth = 0;           // inside an element the chart may not hold
    std::string::size_type at = root;
    while (at < svg.size()) {
        if (svg[at] != '<') {
            const std::string::size_type next = std::min(svg.find('<', at), svg.size());
            if (skippedDepth == 0) out.append(svg, at, next - at);
            at = next;
            continue;
        }
        // Comments, character data, declarations and processing instructions
        // go whole; one left open takes the rest of the text with it.
        const char* ending = nullptr;
        if (svg.compare(at, 4, "<!--") == 0) {
            ending = "-->";
        } else if (svg.compare(at, 9, "<![CDATA[") == 0) {
            ending = "]]>";
        } else if (svg.compare(at, 2, "<!") == 0 || svg.compare(at, 2, "<?") == 0) {
            ending = ">";
        }
        if (ending != nullptr) {
            const std::string::size_type end = svg.find(ending, at + 2);
            if (end == std::string::npos) break;
            at = end + std::strlen(ending);
            continue;
        }
        Tag element;
        const std::string::size_type end = readTag(svg, at, element);
        if (end == std::string::npos) break;
        at = end;
        if (element.closing) {
            if (skippedDepth > 0) {
                --skippedDepth;
            } else if (std::find(open.begin(), open.end(), element.name) != open.end()) {
                // Closing an outer element closes those left open inside it.
                std::string closed;
                do {
                    closed = open.back();
                    out += "</" + closed + ">";
                    open.pop_back();
                } while (closed != element.name);
                if (open.empty()) break;  // nothing after the root element
            }
            continue;
        }
        if (skippedDepth > 0 || !listed(chartElements, element.name)) {
            if (!element.empty) ++skippedDepth;
            continue;
        }
        out += "<" + element.name;
        for (const Attribute& attribute : element.attributes) out += keptAttribute(attribute, tag);
        if (element.empty) {
            out += "/>";
            if (open.empty()) break;
        } else {
            out += ">";
            open.push_back(element.name);
        }
    }
    // A chart cut short is closed, so that the page goes on outside it.
    for (auto element = open.rbegin(); element != open.rend(); ++element)
        out += "</" + *element + ">";
    return out;
}
