#include "report/page/figure_cell.h"

#include <cmath>

#include "harness/text_format.h"

namespace {

std::string fixed(double value, int decimals) {
    if (std::isnan(value)) return "-";
    // A value that rounds to zero shows without a minus sign.
    const double scale = std::pow(10.0, decimals);
    if (std::round(value * scale) == 0) value = 0;
    return printed("%.*f", decimals, value);
}

}  // namespace

std::string figureCell(const ShownFigure& figure, int decimals) {
    std::string cell = fixed(figure.central, decimals);
    if (figure.low && figure.high && !std::isnan(figure.central)) {
        cell += " <span class=\"spread\">[" + fixed(*figure.low, decimals) + ", " +
                fixed(*figure.high, decimals) + "]</span>";
    }
    return cell;
}
