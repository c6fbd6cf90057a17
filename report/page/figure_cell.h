#pragma once

#include <optional>
#include <string>

// One figure of a table as the page shows it, the one place that says how:
// the central value (the median of the runs), then, when the runs are known,
// the interval of that median they give, "2.31 [1.98, 2.40]".
struct ShownFigure {
    double central = 0;
    std::optional<double> low;
    std::optional<double> high;
};

// The figure with `decimals` digits after the point, as the content of a
// table cell; "-" for a figure that has no meaning (NaN).
std::string figureCell(const ShownFigure& figure, int decimals);
