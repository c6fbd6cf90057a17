#include "report/charts/rank_charts.h"

#include <algorithm>
#include <vector>

#include "harness/text_format.h"
#include "report/charts/chart_names.h"
#include "report/charts/gnuplot.h"

namespace {

std::string rankWords(int nbRanks) {
    return std::to_string(nbRanks) + (nbRanks == 1 ? " rank" : " ranks");
}

}  // namespace

std::string rankChartName(const RankResults& results) { return rankChartStem(results.name); }

ChartPlan planRankChart(const RankResults& results, const std::filesystem::path& workDirectory) {
    // The largest size is where the ranks have the most work to share: the
    // smaller ones show mostly what starting them costs.
    const int size = results.sizes().back();
    const std::vector<int> rankCounts = results.rankCounts();
    int mostWorkers = 1;
    std::vector<int> drawn;  // rank counts with a row at that size
    std::string content;
    for (const int nbRanks : rankCounts) {
        std::vector<RankMeasurement> rows;
        for (const auto& m : results.measurements)
            if (m.size == size && m.nbRanks == nbRanks) rows.push_back(m);
        if (rows.empty()) continue;
        drawn.push_back(nbRanks);
        content += "# " + rankWords(nbRanks) + " at size " + std::to_string(size) +
                   ": total threads, speed-up, threads per rank\n";
        // Measured by team size, which orders them by total threads too.
        for (const auto& m : rows) {
            content += std::to_string(m.totalThreads()) + " " + gnuplotNumber(m.speedUp) + " " +
                       std::to_string(m.nbThreads) + "\n";
            mostWorkers = std::max(mostWorkers, m.totalThreads());
        }
        content += "\n\n";
    }
    const std::string name = rankChartName(results);
    ChartPlan plan;
    plan.dataFiles = {DataFile{name + ".dat", content},
                      DataFile{name + "_ideal.dat", "# total threads, ideal speed-up\n1 1\n" +
                                                        std::to_string(mostWorkers) + " " +
                                                        std::to_string(mostWorkers) + "\n"}};
    const std::string data = gnuplotQuoted((workDirectory / plan.dataFiles[0].name).string());
    const std::string ideal = gnuplotQuoted((workDirectory / plan.dataFiles[1].name).string());

    // A rank count with room for one team size only is a single point: the
    // labels say what each point is, and the title why it stands alone. Each
    // line's labels sit a line higher than the last's: two rank counts may
    // meet at the same total.
    bool singlePoint = false;
    for (const int nbRanks : drawn) {
        int nbPoints = 0;
        for (const auto& m : results.measurements)
            if (m.size == size && m.nbRanks == nbRanks) ++nbPoints;
        if (nbPoints == 1) singlePoint = true;
    }
    std::string c = twoLineTitle(
        results.title + ": speed-up against all threads at size " + std::to_string(size),
        std::string("labels: ranks x threads per rank") +
            (singlePoint ? "; a lone point: its ranks left room for one team size"
                         : "; dashed: one unit per thread"));
    c += "set xlabel 'threads in all (ranks x threads per rank)'\n";
    c += "set ylabel 'speed-up (one process alone / the ranks)'\n";
    c += "set xrange [0.5:" + gnuplotNumber(mostWorkers + 0.5) + "]\n";
    c += mostWorkers <= mostTicsAtEveryTeam ? "set xtics 1\n" : "set xtics\n";
    c += "set yrange [0:*]\nset offsets 0, 0, graph 0.1, 0\nset grid ytics\n";
    c += keyApart("key: lines by ranks");
    c += "plot " + ideal +
         " using 1:2 with lines dashtype 2 linewidth 2 lc rgb '#333333' title 'ideal'";
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        c += ", \\\n     " + data + " index " + std::to_string(i) +
             " using 1:2 with linespoints linewidth 2 pointtype 7 pointsize 0.8 lc rgb '" +
             lineColour(i, drawn.size()) + "' title " + gnuplotQuoted(rankWords(drawn[i]));
        c += ", \\\n     " + data + " index " + std::to_string(i) + " using 1:2:(sprintf('" +
             std::to_string(drawn[i]) + " x %d', int($3))) with labels offset 0," +
             std::to_string(1 + i) + " font ',9' " + "tc rgb '" + lineColour(i, drawn.size()) +
             "' notitle";
    }
    c += "\n";
    const std::filesystem::path stem = workDirectory / name;
    plan.commands =
        "reset\n" + pngOutput(stem.string() + ".png") + c + svgOutput(stem.string() + ".svg");
    plan.files = {name + ".png", name + ".svg"};
    return plan;
}
