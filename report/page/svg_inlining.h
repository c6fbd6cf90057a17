#pragma once

#include <string>

// A chart's SVG file as an element of a page that holds several: the XML
// prolog and anything before the <svg> element dropped, and every id the
// chart defines (gnuplot names its point shapes and clip paths the same in
// every chart) given `prefix`, together with every reference to it
// (url(#id), href="#id"), so that each chart still draws with its own.
// Only what a chart may hold is taken: shapes, text, groups and definitions
// with their drawing attributes. Scripts, foreignObject, links, images,
// styles, event handlers, hrefs and urls that are not fragments of the chart
// itself, comments, and anything after the root element are left out, and an
// element the text leaves open is closed.
// Throws std::invalid_argument when the text holds no <svg> element.
std::string inlinedSvg(const std::string& svg, const std::string& prefix);
