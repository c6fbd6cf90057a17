#pragma once

#include <string>

#include "report/analysis/figure_intervals.h"

// One figure of a table as the page shows it: the figure as every view shows
// it (figureText), its interval set apart for the style sheet,
// "2.31 <span class="spread">[1.98, 2.40]</span>".

// The figure with `decimals` digits after the point, as the content of a
// table cell; "-" for a figure that has no meaning (NaN).
std::string figureCell(const ShownFigure& figure, int decimals);
