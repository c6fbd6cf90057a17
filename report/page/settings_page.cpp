/*
 * Builds the HTML page that compares the settings of a study, as one string put together from left
 * to right. The entry function makes the list of setting names once and hands it to the benchmark
 * sections, where a position in that list stands for the same setting in the table heads, the
 * figures and the verdicts. The section builders keep no state: they read the facts, return
 * finished HTML and leave reading, comparing and drawing to others. Text is escaped where it is
 * put between tags, so a finished piece must not be escaped again. Settings that could not be read
 * stay on the page, marked as such.
 */
#include "report/page/settings_page.h"

#include <cstddef>

#include "report/analysis/placement_proof.h"
#include "report/charts/chart_names.h"
#include "report/page/html_text.h"
#include "report/page/page_name.h"
#include "report/page/page_style.h"
#include "report/page/svg_inlining.h"

namespace {

std::string esc(const std::string& text) { return htmlEscaped(text); }

// Takes finished HTML, not plain text: a caller with text from a file escapes it first, and one
// with markup of its own passes it as it is. Without a class the attribute is left out altogether.
std::string paragraph(const std::string& html, const char* cssClass = nullptr) {
    return std::string("<p") + (cssClass ? std::string(" class=\"") + cssClass + "\"" : "") + ">" +
           html + "</p>\n";
}

// One name per setting, in the order of the settings, with those that could not be read included.
// Leaving one out would shift the later names against the figures and the index of the best.
std::vector<std::string> namesOf(const std::vector<SettingResults>& settings) {
    std::vector<std::string> names;
    for (const SettingResults& setting : settings) names.push_back(settingName(setting));
    return names;
}

std::string settingsSection(const SettingsPageFacts& facts) {
    std::string html = "<section id=\"settings\">\n<h2>The settings</h2>\n";
    html += "<ul>\n";
    for (const StudyAxis& axis : facts.index.axes) {
        std::string values;
        // The separator goes before a value once something has been written, so values 1, 2 and 4
        // read "1, 2, 4" with no comma at either end.
        for (const std::string& value : axis.values)
            values += (values.empty() ? "" : ", ") + ("<code>" + esc(value) + "</code>");
        html += "<li><code>" + esc(axis.variable) + "</code>" +
                (axis.trial.empty() ? "" : " (the trial <code>" + esc(axis.trial) + "</code>)") +
                ": " + values + "</li>\n";
    }
    html +=
        "</ul>\n<div class=\"table-box\"><table class=\"settings\">\n<tr><th class=\"text\">"
        "directory</th>";
    for (const StudyAxis& axis : facts.index.axes)
        html += "<th class=\"text\">" + esc(axis.variable) + "</th>";
    html += "<th class=\"text\">its own page</th></tr>\n";
    for (const SettingResults& setting : facts.settings) {
        html += "<tr data-setting=\"" + esc(setting.directory) + "\"><td class=\"text\"><code>" +
                esc(setting.directory) + "</code></td>";
        // The heads above come from the axes of the index, these cells from the setting's own
        // variables. Nothing here matches them by name, so the columns agree only while both hold
        // the same variables in the same order.
        for (const auto& [variable, value] : setting.setting.variables)
            html += "<td class=\"text\"><code>" + esc(value) + "</code></td>";
        // The link is relative to the study directory, where this page is written: a setting in
        // directory "a" leads to the results page inside "a". A setting that was not read gets
        // words in place of a link.
        html += "<td class=\"text\">" +
                (setting.read ? "<a href=\"" + esc(setting.directory) + "/" + resultsPageName +
                                    "\">" + esc(setting.directory) + "/" + resultsPageName + "</a>"
                              : std::string("<span class=\"missing\">not read: see the "
                                            "report's errors</span>")) +
                "</td></tr>\n";
    }
    html += "</table></div>\n";
    html += paragraph(
        "Each setting was measured with its own serial runs, in alternating rounds with the "
        "others. A speed-up is that setting's serial time over its team's; its brackets are the "
        "interval of the median. The <em>best</em> is the highest median that may be quoted "
        "(for the serial runs, the shortest time); it is <em>beyond noise</em> when its interval "
        "lies wholly above every other setting's (below, for times): its lower end above their "
        "upper ends. Where the intervals overlap, no setting is better than noise there. A figure "
        "marked <span class=\"note\">not quoted</span> has a fault of its own or of its serial "
        "runs (see its setting's page) and takes no part.");
    return html + "</section>\n";
}

// A figure with faults keeps its number, with the reasons joined in front of it, so the reader
// sees what was measured and why it does not count. The number is escaped before any markup goes
// round it; escaping at the end would show the tags as text.
std::string figureCell(const SettingFigure& figure, bool serialRow, bool best) {
    std::string html = esc(settingFigureText(figure, serialRow));
    if (!figure.faults.empty()) {
        std::string faults;
        for (const std::string& fault : figure.faults)
            faults += (faults.empty() ? "" : ", ") + fault;
        html = "<span class=\"note\">not quoted (" + esc(faults) + ")</span> " + html;
    }
    return best ? "<strong>" + html + "</strong>" : html;
}

std::string chartFigure(const std::string& stem, const DrawnSvgs& charts,
                        const std::string& caption) {
    // The drawn charts are looked up by file name, so the stem has to be the one the chart was
    // drawn under. A chart that is not found still gets its figure and caption, with the reason if
    // one is known.
    const auto svg = charts.byName.find(stem + ".svg");
    std::string html = "<figure id=\"chart-" + stem + "\">\n";
    if (svg == charts.byName.end()) {
        html += paragraph(
            esc(stem + ": not drawn: " +
                (charts.missing.empty() ? std::string("no figure to draw") : charts.missing)),
            "missing");
    } else {
        // Inlining throws when the text has no svg element. Caught here, that costs this one
        // figure and not the whole page. The stem is the prefix for the chart's ids: id "c" in
        // chart "s" becomes "s-c", which keeps charts on the same page from drawing with each
        // other's definitions.
        try {
            html += inlinedSvg(svg->second, stem) + "\n";
        } catch (const std::invalid_argument& error) {
            html += paragraph(esc(stem + ".svg: not shown: " + error.what()), "missing");
        }
    }
    return html + "<figcaption>" + esc(caption) + " (" + esc(stem) + ".png, " + esc(stem) +
           ".svg)</figcaption>\n</figure>\n";
}

std::string benchmarkSection(const BenchmarkComparison& comparison, const SettingsPageFacts& facts,
                             const std::vector<std::string>& names) {
    std::string html = "<section id=\"benchmark-" + esc(comparison.name) + "\">\n<h2>" +
                       esc(comparison.title) + "</h2>\n";
    html += paragraph(esc(answerOf(comparison, names)), "answer");
    for (const SizeComparison& sized : comparison.sizes) {
        html += "<h3>Size " + std::to_string(sized.size) + "</h3>\n";
        html += "<div class=\"table-box\"><table class=\"comparison\" data-size=\"" +
                std::to_string(sized.size) + "\">\n<tr><th class=\"text\">measurement</th>";
        for (const std::string& name : names) html += "<th class=\"text\">" + esc(name) + "</th>";
        html += "<th class=\"text\">best</th><th class=\"text\">verdict</th></tr>\n";
        for (const ComparisonRow& row : sized.rows) {
            // The data attributes carry the row's team size, kind and verdict apart from the
            // wording; the last two are left out when they do not apply.
            html += "<tr data-threads=\"" + std::to_string(row.nbThreads) + "\"" +
                    (row.serialRow ? " data-serial=\"yes\"" : "") +
                    (row.verdict.beyondNoise ? " data-verdict=\"beyond\"" : "") +
                    "><td class=\"text\">" +
                    (row.serialRow ? std::string("serial time")
                                   : "speed-up, " + std::to_string(row.nbThreads) +
                                         (row.nbThreads == 1 ? " thread" : " threads")) +
                    "</td>";
            // The figures are taken in the order of the names in the head. The best is an optional
            // index, so its presence is tested before its value: index 0 is a real winner, the
            // first setting, and not "none".
            for (std::size_t s = 0; s < row.figures.size(); ++s) {
                html += "<td>" +
                        figureCell(row.figures[s], row.serialRow,
                                   row.verdict.best && *row.verdict.best == s) +
                        "</td>";
            }
            // With no best there is no index to look up, and the cell holds a dash; the verdict
            // beside it still gets its words.
            html += "<td class=\"text\">" +
                    (row.verdict.best ? esc(names[*row.verdict.best]) : std::string("-")) +
                    "</td><td class=\"text\">" + esc(verdictWords(row.verdict, names)) +
                    "</td></tr>\n";
        }
        html += "</table></div>\n";
    }
    // Charts are numbered from 1 and axes from 0: the second axis, at index 1, asks for chart 2.
    // The remark on the other axes is added from two axes on, since a single axis has no others.
    for (std::size_t axis = 0; axis < facts.index.axes.size(); ++axis) {
        const StudyAxis& shown = facts.index.axes[axis];
        html += chartFigure(
            settingChartStem(comparison.name, shown.variable, axis + 1), facts.charts,
            comparison.title + ": the largest team's speed-up by " + shown.variable +
                (facts.index.axes.size() > 1 ? ", the other axes at their first value" : ""));
    }
    return html + "</section>\n";
}

std::string proofSection(const SettingsPageFacts& facts) {
    std::string html = "<section id=\"proof\">\n<h2>Did each setting take effect?</h2>\n";
    html += paragraph(
        "The runtime reports the settings it was given, not what its loops did with them. "
        "Each setting ran each of our loops once, untimed, with each team at the study's "
        "largest size and recorded which thread took which iterations and where each ran, "
        "and how busy a team's threads kept their processors while their master slept. Each "
        "value of an axis is set against the axis's first value, the other axes alike.");
    html += "<ul class=\"effects\">\n";
    for (const ValueEffect& effect : valueEffects(facts.index.axes, facts.settings))
        html += "<li>" + esc(effectWords(effect)) + "</li>\n";
    html += "</ul>\n";
    for (const SettingResults& setting : facts.settings) {
        html += "<h3>" + esc(setting.directory) + ": " + esc(settingName(setting)) + "</h3>\n";
        // Without records there is nothing to list: the heading stays, the problem is told under
        // it, or "not read" when none was given, and the loop goes on. The lines below rely on
        // this when they follow the pointer.
        if (!setting.records) {
            html +=
                paragraph(esc(setting.recordsProblem.empty() ? "not read" : setting.recordsProblem),
                          "missing");
            continue;
        }
        // Both kinds must be empty for this note; with one of them present the list is written and
        // the other simply adds no lines.
        if (setting.records->placements.empty() && setting.records->waits.empty()) {
            html += paragraph(
                "No record of where its threads ran or how its teams waited "
                "(kernels of one's own and commands are not recorded).",
                "note");
            continue;
        }
        html += "<ul class=\"placements\">\n";
        // Placements are keyed by benchmark, size and team size, the waits below by team size
        // alone, which is why a wait line names no benchmark.
        for (const auto& [key, record] : setting.records->placements) {
            const auto& [benchmark, size, nbThreads] = key;
            html += "<li>" + esc(benchmark) + " at " + std::to_string(size) + ", team of " +
                    std::to_string(nbThreads) + ": " + esc(placementLine(record)) + "</li>\n";
        }
        for (const auto& [nbThreads, record] : setting.records->waits) {
            html += "<li>wait of a team of " + std::to_string(nbThreads) + ": " +
                    esc(waitLine(record)) + "</li>\n";
        }
        html += "</ul>\n";
    }
    return html + "</section>\n";
}

}  // namespace

std::string settingsPage(const SettingsPageFacts& facts) {
    const std::vector<std::string> names = namesOf(facts.settings);
    const std::string title = "omp-speedup: which setting is best";
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
        esc(title) + "</title>\n<style>" + pageStyle + "</style>\n</head>\n<body>\n<h1>" +
        esc(title) + "</h1>\n";
    html += "<nav><p><a href=\"#answer\">answer</a> · <a href=\"#settings\">settings</a>";
    // These targets must stay spelled like the section ids written further down, or the links lead
    // nowhere.
    for (const BenchmarkComparison& comparison : facts.comparisons) {
        html += " · <a href=\"#benchmark-" + esc(comparison.name) + "\">" + esc(comparison.title) +
                "</a>";
    }
    html += " · <a href=\"#proof\">did each setting take effect?</a></p></nav>\n";
    // Told once at the top, before the answers; the figures that lack their chart repeat the
    // reason in place.
    if (!facts.charts.missing.empty())
        html += paragraph(esc("No chart is drawn: " + facts.charts.missing + "."), "missing");
    html += "<section id=\"answer\">\n<h2>Answer</h2>\n";
    for (const BenchmarkComparison& comparison : facts.comparisons)
        html += paragraph(esc(answerOf(comparison, names)), "answer");
    if (facts.comparisons.empty()) html += paragraph("No setting could be read.", "missing");
    // Unread settings are named beside the answers, so that nobody takes a best among the others
    // for a best among all.
    for (const SettingResults& setting : facts.settings) {
        if (!setting.read) {
            html += paragraph(esc(setting.directory + " (" + settingName(setting) +
                                  ") could not be read and takes no part"),
                              "missing");
        }
    }
    html += "</section>\n";
    html += settingsSection(facts);
    for (const BenchmarkComparison& comparison : facts.comparisons)
        html += benchmarkSection(comparison, facts, names);
    html += proofSection(facts);
    return html + "</body>\n</html>\n";
}
