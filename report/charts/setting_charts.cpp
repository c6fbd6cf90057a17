/*
 * Plans the chart that compares the values of one study axis for one benchmark. planSettingChart
 * uses settingDrawn to find the setting behind each value, collects that setting's figures for the
 * largest team into one data block per value, and writes a plot command that addresses the blocks
 * by number. The list of drawn values links the two halves: its order is the order of the blocks,
 * and its entries choose colours and titles. Nothing is written to disk here; the plan carries the
 * data and commands as text.
 */
#include "report/charts/setting_charts.h"

#include <algorithm>
#include <vector>

#include "report/charts/chart_names.h"

std::optional<std::size_t> settingDrawn(const SettingsIndex& index, std::size_t axis,
                                        std::size_t value) {
    for (std::size_t s = 0; s < index.settings.size(); ++s) {
        const auto& variables = index.settings[s].setting.variables;
        // Variables are matched to axes by position, so a setting must list them in the order of
        // the axes. The equal length also keeps the index into the axes within range.
        bool drawn = variables.size() == index.axes.size();
        // For axis 1 and value 2 among three axes, the setting must hold value 0, value 2 and
        // value 0.
        for (std::size_t a = 0; a < variables.size() && drawn; ++a)
            drawn = variables[a].second == index.axes[a].values[a == axis ? value : 0];
        if (drawn) return s;
    }
    return std::nullopt;
}

std::optional<ChartPlan> planSettingChart(const BenchmarkComparison& comparison,
                                          const SettingsIndex& index, std::size_t axis,
                                          const std::filesystem::path& workDirectory) {
    const StudyAxis& shownAxis = index.axes[axis];
    const std::string stem = settingChartStem(comparison.name, shownAxis.variable, axis + 1);
    // Taken over all sizes, so a size that was not measured with this team adds no point.
    int largestTeam = 0;
    for (const SizeComparison& sized : comparison.sizes)
        for (const ComparisonRow& row : sized.rows)
            if (!row.serialRow) largestTeam = std::max(largestTeam, row.nbThreads);

    // Each value's points stand a little apart from the others' at the same
    // size, so that overlapping bars, the very question of noise, stay visible.
    double span = 0;
    // First and last stand for smallest and largest, which relies on sizes in ascending order.
    if (!comparison.sizes.empty())
        span = comparison.sizes.back().size - comparison.sizes.front().size;
    // Sizes from 100 to 1100 give a step of 12. A single size of 500 has no span and gives 6 from
    // the size itself.
    const double apart = (span > 0                   ? span
                          : comparison.sizes.empty() ? 1
                                                     : comparison.sizes.front().size) *
                         0.012;
    // Centres the shifts on the true size: with a step of 12, three values are drawn at -12, 0 and
    // +12, two at -6 and +6.
    const double middle = (static_cast<double>(shownAxis.values.size()) - 1) / 2;

    // A block per value: size, median, interval's ends, where the point is
    // drawn; a size whose figure is missing or not to be quoted leaves a gap.
    std::string content;
    bool anyBar = false;
    std::vector<std::size_t> drawn;  // the values with a point
    for (std::size_t v = 0; v < shownAxis.values.size(); ++v) {
        const std::optional<std::size_t> setting = settingDrawn(index, axis, v);
        // A study need not hold every combination; a value without its setting gets no line.
        if (!setting) continue;
        std::string block = "# " + shownAxis.variable + "=" + shownAxis.values[v] +
                            ": size, speed-up of " + std::to_string(largestTeam) +
                            " threads, interval's lower and upper ends, where it is drawn\n";
        for (const SizeComparison& sized : comparison.sizes) {
            for (const ComparisonRow& row : sized.rows) {
                if (row.serialRow || row.nbThreads != largestTeam) continue;
                const SettingFigure& figure = row.figures.at(*setting);
                if (!figure.quotable()) continue;
                // Without an interval both ends fall on the figure itself, so each row keeps its
                // five columns and the bar has no length.
                const double low = figure.interval ? figure.interval->lower : figure.central;
                const double high = figure.interval ? figure.interval->upper : figure.central;
                anyBar = anyBar || figure.interval.has_value();
                // Values are visited in ascending order, so comparing with the last entry is
                // enough to add each one once, at its first point.
                if (drawn.empty() || drawn.back() != v) drawn.push_back(v);
                block += std::to_string(sized.size) + " " + gnuplotNumber(figure.central) + " " +
                         gnuplotNumber(low) + " " + gnuplotNumber(high) + " " +
                         gnuplotNumber(sized.size + apart * (static_cast<double>(v) - middle)) +
                         "\n";
            }
        }
        // gnuplot counts blocks by the blank lines between them: a value
        // without a point has none, so that the others keep their numbers.
        if (!drawn.empty() && drawn.back() == v) content += block + "\n\n";
    }
    // Leaves before the script is built, since a plot command without any line would be an error
    // in gnuplot.
    if (drawn.empty()) return std::nullopt;
    ChartPlan plan;
    plan.dataFiles = {DataFile{stem + ".dat", content}};
    const std::string data = gnuplotQuoted((workDirectory / plan.dataFiles[0].name).string());

    std::string others;
    // Names the fixed first values of the other axes, the same ones settingDrawn selects, so the
    // title states what the lines have in common.
    for (std::size_t a = 0; a < index.axes.size(); ++a) {
        if (a == axis) continue;
        others += (others.empty() ? "" : ", ") + index.axes[a].variable + "=" +
                  index.axes[a].values.front();
    }
    std::string c = twoLineTitle(
        comparison.title + ": speed-up of " + std::to_string(largestTeam) + " threads by " +
            shownAxis.variable + (others.empty() ? "" : " (" + others + ")"),
        std::string(anyBar ? "bars: the median's interval; " : "") +
            "each value a little apart; a gap: not measured or not to be quoted");
    c += "set xlabel 'problem size'\n";
    c += "set ylabel 'speed-up (serial / team, each setting its own serial runs)'\n";
    // The x format shortens sizes with a metric prefix: 2000 reads as 2k.
    c += "set format x '%.0s%c'\nset grid\nset autoscale xfix\n";
    c += "set offsets graph 0.03, graph 0.03, graph 0.1, 0\nset yrange [0:*]\n";
    c += keyApart("key: lines by " + shownAxis.variable);
    c += "plot ";
    // Column 5 is the shifted x position and column 2 the figure; columns 3 and 4 give the bar's
    // ends.
    const std::string style =
        anyBar ? "using 5:2:3:4 with yerrorlines" : "using 5:2 with linespoints";
    for (std::size_t d = 0; d < drawn.size(); ++d) {
        const std::size_t v = drawn[d];
        // The block number and the colour count differently. When values 0 and 2 of three are
        // drawn, they are blocks 0 and 1 but keep colours 0 and 2, so a missing value does not
        // recolour the rest.
        c += (d == 0 ? "" : ", \\\n     ") + data + " index " + std::to_string(d) + " " + style +
             " linewidth 2 pointtype 7 pointsize 0.8 lc rgb '" +
             lineColour(v, shownAxis.values.size()) + "' title " +
             gnuplotQuoted(shownAxis.values[v]);
    }
    c += "\n";
    const std::filesystem::path file = workDirectory / stem;
    // reset drops the settings of the chart before this one in the shared script, and the plot in
    // c must stand before svgOutput, which replots it.
    plan.commands =
        "reset\n" + pngOutput(file.string() + ".png") + c + svgOutput(file.string() + ".svg");
    plan.files = {stem + ".png", stem + ".svg"};
    return plan;
}
