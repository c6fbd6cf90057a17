/*
 * Rounds a figure to text and adds its interval, where it has one, in a span.
 */
#include "report/page/figure_cell.h"

#include "harness/text_format.h"

std::string figureCell(const ShownFigure& figure, int decimals) {
    const std::string interval = intervalText(figure, decimals);
    std::string cell = fixed(figure.central, decimals);
    if (!interval.empty()) cell += " <span class=\"spread\">" + interval + "</span>";
    return cell;
}
