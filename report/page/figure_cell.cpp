#include "report/page/figure_cell.h"

#include <cmath>

#include "harness/text_format.h"

std::string figureCell(const ShownFigure& figure, int decimals) {
    std::string cell = fixed(figure.central, decimals);
    if (figure.low && figure.high && !std::isnan(figure.central)) {
        cell += " <span class=\"spread\">[" + fixed(*figure.low, decimals) + ", " +
                fixed(*figure.high, decimals) + "]</span>";
    }
    return cell;
}
