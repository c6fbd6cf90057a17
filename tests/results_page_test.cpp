// The page's pieces: escaping, inlined charts, the figure of a cell.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "report/page/figure_cell.h"
#include "report/page/html_text.h"
#include "report/page/svg_inlining.h"

namespace {

// The function does not look for text that is escaped already: "&amp;" turns into "&amp;amp;".
// Callers must therefore escape a text exactly once.
TEST(HtmlText, EscapesWhatHtmlGivesAMeaningAndNothingElse) {
    struct Case {
        const char* text;
        const char* escaped;
    };
    // Tab and newline pass through, while the other control characters, bell and escape, each
    // become U+FFFD, the bytes EF BF BD. The literals are split after the hex escapes because the
    // "e" of "escape" is a hex digit and would be read as part of them.
    const Case cases[] = {
        {"", ""},
        {"plain text 1.5 µs", "plain text 1.5 µs"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"R&D", "R&amp;D"},
        {"&amp;", "&amp;amp;"},
        {"a \"quoted\" 'value'", "a &quot;quoted&quot; &#39;value&#39;"},
        {"OMP_PLACES={0:4}>x", "OMP_PLACES={0:4}&gt;x"},
        {"tab\tand\nline", "tab\tand\nline"},
        {"bell\x07"
         "escape\x1b[31m",
         "bell\xEF\xBF\xBD"
         "escape\xEF\xBF\xBD[31m"},
    };
    for (const Case& c : cases) EXPECT_EQ(htmlEscaped(c.text), c.escaped) << c.text;
}

// Four ids in both quote styles, referred to through xlink:href, href and url(). The last text
// only looks like an id attribute and has to survive unchanged.
const std::string gnuplotLike =
    "<?xml version=\"1.0\" encoding=\"utf-8\"  standalone=\"no\"?>\n"
    "<svg \n viewBox=\"0 0 960 600\"\n xmlns:xlink=\"http://www.w3.org/1999/xlink\"\n>\n"
    "<g id=\"gnuplot_canvas\">\n<defs>\n"
    "\t<path id='gpPt7' d='M0,-1.33'/>\n"
    "\t<use xlink:href='#gpPt7' id='gpPt8' fill='currentColor'/>\n"
    "</defs>\n<clipPath id=\"gpClip\"><rect/></clipPath>\n"
    "<g clip-path=\"url(#gpClip)\" stroke-width='1'><use href=\"#gpPt8\"/></g>\n"
    "<text>id=\"not an attribute\"</text>\n</g>\n</svg>\n";

TEST(SvgInlining, GivesEveryIdAndEveryReferenceToItThePrefix) {
    const std::string inlined = inlinedSvg(gnuplotLike, "pi_speedup");
    // rfind with position 0 can match at the very start only, so this says the result begins with
    // the svg element.
    EXPECT_EQ(inlined.rfind("<svg", 0), 0u) << "the XML prolog goes";
    for (const char* expected :
         {"id=\"pi_speedup-gnuplot_canvas\"", "id='pi_speedup-gpPt7'",
          "xlink:href='#pi_speedup-gpPt7' id='pi_speedup-gpPt8'", "id=\"pi_speedup-gpClip\"",
          "url(#pi_speedup-gpClip)", "href=\"#pi_speedup-gpPt8\"", "stroke-width='1'",
          "<text>id=\"not an attribute\"</text>"}) {
        EXPECT_NE(inlined.find(expected), std::string::npos) << expected << "\n" << inlined;
    }
    // The loop above shows that the prefixed forms are there; these two show that no reference was
    // left pointing at an old id.
    EXPECT_EQ(inlined.find("'#gpPt"), std::string::npos) << inlined;
    EXPECT_EQ(inlined.find("(#gpClip"), std::string::npos) << inlined;
}

// Two charts inlined side by side share no id.
TEST(SvgInlining, TwoChartsOnOnePageShareNoId) {
    const std::string page = inlinedSvg(gnuplotLike, "a") + inlinedSvg(gnuplotLike, "b");
    std::multiset<std::string> ids;
    // The blank before "id=" keeps the sample's text element out, since there a ">" comes first.
    // The quote stands at offset 4 and the value runs from offset 5 to the next quote of the same
    // kind.
    for (std::string::size_type at = page.find(" id="); at != std::string::npos;
         at = page.find(" id=", at + 1)) {
        const char quote = page[at + 4];
        ids.insert(page.substr(at + 5, page.find(quote, at + 5) - at - 5));
    }
    // Four ids from each of the two charts. Without this count, a scan that found nothing would
    // pass the loop below.
    ASSERT_EQ(ids.size(), 8u);
    for (const auto& id : ids) EXPECT_EQ(ids.count(id), 1u) << id;
}

// What a chart may not hold, each in a chart of its own: the part that must
// not reach the page, and what of the chart must still be there.
TEST(SvgInlining, TakesOnlyWhatAChartMayHold) {
    struct Case {
        const char* svg;
        std::vector<const char*> absent;
        std::vector<const char*> kept;
    };
    // An element that is not allowed goes with all it contains, while a refused attribute goes
    // alone: an outside link leaves a bare <use/>. Attribute values are judged after their
    // entities are decoded, so "u&#x72;l(" counts as "url(". Elements left open are closed,
    // "<g><text>cut" ending in "</text></g></svg>", and a tag cut off inside its attributes is
    // dropped. Nothing after the closing svg tag is kept.
    const Case cases[] = {
        {"<svg><script>alert(1)</script><rect width='1'/></svg>",
         {"script", "alert"},
         {"<rect width='1'/>"}},
        {"<svg><script><![CDATA[if (a<b) alert(1)]]></script><path d='M0'/></svg>",
         {"script", "alert", "CDATA"},
         {"<path d='M0'/>"}},
        {"<svg onload=\"alert(1)\" viewBox='0 0 1 1'><g onclick='x()' ONMOUSEOVER='y()'/></svg>",
         {"onload", "alert", "onclick", "ONMOUSEOVER"},
         {"<svg viewBox='0 0 1 1'><g/></svg>"}},
        {"<svg><foreignObject><div xmlns='http://www.w3.org/1999/xhtml'><p>hi</p></div>"
         "</foreignObject><text>kept</text></svg>",
         {"foreignObject", "div", "hi"},
         {"<text>kept</text>"}},
        {"<svg><a href='javascript:alert(1)'><text>link</text></a><circle r='1'/></svg>",
         {"<a", "javascript", "link"},
         {"<circle r='1'/>"}},
        {"<svg><use href='https://example.org/x.svg#a'/><use xlink:href=\"javascript:x\"/>"
         "<use href='#pt'/></svg>",
         {"example.org", "javascript", "p-https", "p-avascript"},
         {"<use/><use/><use href='#p-pt'/>"}},
        {"<svg><rect fill='url(https://example.org/p)' stroke='url(#grad)' "
         "style='fill:url(javascript:x)'/></svg>",
         {"example.org", "style", "javascript"},
         {"<rect stroke='url(#p-grad)'/>"}},
        {"<svg><rect fill='u&#x72;l(https://example.org/p)' stroke='URL(https://example.org/q)' "
         "id='a&#39;b' width='2'/></svg>",
         {"example.org", "&#"},
         {"<rect width='2'/>"}},
        {"<svg><image href='#x'/><style>rect{}</style><animate attributeName='href'/>"
         "<set to='x'/><rect/></svg>",
         {"image", "style", "animate", "<set"},
         {"<svg><rect/></svg>"}},
        {"<svg><g><text>a</text></svg></figure></body><script>alert(1)</script><!--",
         {"figure", "body", "script", "<!--"},
         {"<svg><g><text>a</text></g></svg>"}},
        {"<svg><!-- a note --><text>b</text><!-- open",
         {"<!--", "note", "open"},
         {"<svg><text>b</text></svg>"}},
        {"<svg><g><text>cut", {}, {"<svg><g><text>cut</text></g></svg>"}},
        {"<svg><rect width='1' onclick='x()'", {"onclick", "rect"}, {"<svg></svg>"}},
        {"<?xml version='1.0'?><!DOCTYPE svg><svgfont/><svg><desc>&lt;script&gt;</desc></svg>",
         {"DOCTYPE", "svgfont", "<script"},
         {"<svg><desc>&lt;script&gt;</desc></svg>"}},
    };
    for (const Case& c : cases) {
        // The prefix "p" explains the absent parts "p-https" and "p-avascript": an outside
        // reference must be dropped, not renamed as if its first character were a "#".
        const std::string inlined = inlinedSvg(c.svg, "p");
        for (const char* part : c.absent)
            EXPECT_EQ(inlined.find(part), std::string::npos) << part << " in " << inlined;
        for (const char* part : c.kept)
            EXPECT_NE(inlined.find(part), std::string::npos) << part << " not in " << inlined;
    }
}

// A chart without an svg element raises an exception rather than giving an empty string, so a
// caller has to be ready for it.
TEST(SvgInlining, TextWithoutAnSvgElementIsRefused) {
    EXPECT_THROW(inlinedSvg("<?xml version=\"1.0\"?><html/>", "x"), std::invalid_argument);
}

TEST(FigureCell, ShowsTheMedianAndTheRangeOfItsRunsWhenKnown) {
    struct Case {
        ShownFigure figure;
        int decimals;
        const char* cell;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Figure and range are rounded alike: 2.3149 within 1.98 to 2.404 reads 2.31 [1.98, 2.40] at
    // two decimals. A small negative figure that rounds to zero loses its sign, and a figure that
    // is not a number shows "-" even when its range is known.
    const Case cases[] = {
        {{2.3149, std::nullopt, std::nullopt}, 2, "2.31"},
        {{2.3149, 1.98, 2.404}, 2, "2.31 <span class=\"spread\">[1.98, 2.40]</span>"},
        {{0.0174, 0.0158, 0.0223}, 3, "0.017 <span class=\"spread\">[0.016, 0.022]</span>"},
        {{-0.0001, std::nullopt, std::nullopt}, 2, "0.00"},
        {{nan, 1.0, 2.0}, 2, "-"},
    };
    for (const Case& c : cases) EXPECT_EQ(figureCell(c.figure, c.decimals), c.cell) << c.cell;
}

}  // namespace
