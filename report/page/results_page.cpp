/*
 * Builds the whole results page as one HTML string, from measurements, notes and charts it is
 * handed. resultsPage sets the order of the sections; each section builder returns finished
 * markup, put together from the small row, paragraph and figure helpers. Words go through esc
 * once, where they join markup: idealWords, answerWords and spreadWords return plain text, while
 * tableRow, paragraph and boxed take HTML as it is. One LimitContext is made for the page and
 * handed down, so that the answer at the top and the tables below judge what limits a team on the
 * same ground.
 */
#include "report/page/results_page.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "harness/result_formats.h"
#include "harness/text_format.h"
#include "report/analysis/benchmark_notes.h"
#include "report/analysis/cell_faults.h"
#include "report/analysis/figure_intervals.h"
#include "report/analysis/limit_model.h"
#include "report/analysis/ranks_against_threads.h"
#include "report/analysis/speedup_analysis.h"
#include "report/charts/chart_names.h"
#include "report/page/figure_cell.h"
#include "report/page/html_text.h"
#include "report/page/page_style.h"
#include "report/page/svg_inlining.h"

namespace {

// No script, no font and nothing else fetched: the page reads the same
// offline and when mailed.


using Cells = std::vector<std::string>;

std::string esc(const std::string& text) { return htmlEscaped(text); }

// A row of cells that are already HTML; the first `nbText` are words, set left.
std::string tableRow(const Cells& cells, std::size_t nbText = 0, const std::string& attributes = "",
                     const char* cell = "td") {
    // The attributes follow the tag name directly, so they must start with a space, as in "
    // data-size=...". Neither they nor the cells are escaped here; a cell made of words has to
    // come through esc first, or its markup characters would break the row.
    std::string row = "<tr" + attributes + ">";
    for (std::size_t i = 0; i < cells.size(); ++i) {
        row += std::string("<") + cell + (i < nbText ? " class=\"text\">" : ">") + cells[i] + "</" +
               cell + ">";
    }
    return row + "</tr>\n";
}

std::string headRow(const Cells& cells, std::size_t nbText = 0) {
    return tableRow(cells, nbText, "", "th");
}

// Takes HTML, so that callers can put code or strong elements inside; plain words need esc before
// they get here. Without a class the attribute is left out altogether.
std::string paragraph(const std::string& html, const char* cssClass = nullptr) {
    return std::string("<p") + (cssClass ? std::string(" class=\"") + cssClass + "\"" : "") + ">" +
           html + "</p>\n";
}

// A figure without an interval. Going through figureCell rather than fixed gives it the same "-"
// for NaN as the figures with intervals beside it in a row.
std::string numberText(double value, int decimals) {
    return figureCell(ShownFigure{value, std::nullopt, std::nullopt}, decimals);
}

// Name and value side by side, two pairs a line: the conditions of a run
// stay one screen high.
std::string factsTable(const std::vector<std::pair<std::string, std::string>>& facts) {
    std::string html = "<dl class=\"facts\">\n";
    for (const auto& [name, value] : facts)
        html += "<dt>" + esc(name) + "</dt><dd>" + esc(value) + "</dd>\n";
    return html + "</dl>\n";
}

// A table that scrolls inside its own box on a narrow screen, so that the
// page itself never does.
std::string boxed(const std::string& table) {
    return "<div class=\"table-box\">\n" + table + "</div>\n";
}

// The one line a reader needs of the run and the machine before the figures;
// the rest is a click away.
std::string runLine(const PageFacts& facts) {
    const Machine& machine = facts.machine;
    std::vector<std::string> parts{plural(machine.nbProcessors, "processor", "processors")};
    if (machine.conditions) {
        for (const auto& [name, value] : conditionPageRows(*machine.conditions)) {
            if (name == "processor model" || name == "compiler") parts.push_back(value);
        }
    }
    // Three states, not two: where the machine is neither bound nor unbound, the binding was not
    // recorded, and the line says so instead of picking a side.
    parts.push_back(machine.bound()     ? "threads bound"
                    : machine.unbound() ? "threads not bound"
                                        : "binding not on record");
    std::string line;
    for (const std::string& part : parts) line += (line.empty() ? "" : " · ") + part;
    // The parts are escaped together here, before any markup is added. Escaping at the end instead
    // would turn the code element below into visible text, and doing both would show references
    // such as &amp; to the reader.
    line = esc(line);
    if (machine.conditions) line += " · started " + esc(machine.conditions->startTime);
    return line + " · in <code>" +
           esc(facts.directory.empty() ? "." : facts.directory.string()) + "</code>";
}

// Plain text; answerSection escapes it. With 4 processors, 6 bound threads on equal blocks have
// the ideal 6 / ceil(6 / 4) = 3, because some processor must run two blocks one after the other; a
// split that can be evened out may reach min(6, 4) = 4. At 8 threads both give 4.
std::string idealWords(const Machine& machine) {
    return "Teams of more than " + std::to_string(machine.nbProcessors) +
           " threads are oversubscribed (marked *). The ideal speed-up of p threads is p / ceil(p / " +
           std::to_string(machine.nbProcessors) +
           ") where each thread has an equal static block of the loop and threads are bound "
           "(vector, pi, a kernel that declares it); otherwise min(p, " +
           std::to_string(machine.nbProcessors) + "), the most any split can give." +
           (machine.unbound() ? " Threads were not bound: the system may move them to even out "
                                "their blocks, so every figure is held to min(p, P)."
                              : "");
}

std::string runSection(const PageFacts& facts) {
    const Machine& machine = facts.machine;
    std::string html = "<section id=\"run\">\n<h2>The run and the machine</h2>\n";
    html += paragraph(runLine(facts));
    html += "<details id=\"machine\">\n<summary>The run's notes and everything recorded of the "
            "machine</summary>\n";
    if (machine.conditions) {
        html += paragraph("Run id <code>" + esc(machine.conditions->runId) + "</code>.");
    }
    html += "<ul>\n";
    for (const std::string& note : facts.runNotes) html += "<li>" + esc(note) + "</li>\n";
    html += "</ul>\n";
    // With recorded conditions, the facts come from the run itself. Without them only the
    // processor count is known, and it was taken on the machine writing the page, which need not
    // be the one measured; the text therefore says where the count comes from.
    if (machine.conditions) {
        html += paragraph("As recorded in <code>" +
                          esc(machine.environmentFile ? machine.environmentFile->string()
                                                      : std::string(environmentFileName)) +
                          "</code>:");
        html += factsTable(conditionPageRows(*machine.conditions));
    } else {
        html += paragraph(esc(
            std::to_string(machine.nbProcessors) +
            " processors, counted on the machine that wrote this page: " + machine.countedBecause));
    }
    return html + "</details>\n</section>\n";
}

// "1.93x faster [1.85, 2.01] with 2 threads, at size 1000000. What limits
// it: ...", from the best figure that may be quoted; the reading's reason
// where none may.
std::string answerWords(const BenchmarkResults& results, const Machine& machine,
                        const LimitContext& limits) {
    // The faults are found first, because bestQuotable needs them to pass over measurements that
    // may not be quoted. When nothing is left, readingOf gets the same faults and its words stand
    // in for the whole answer.
    const std::vector<FaultyMeasurement> faults = faultsOf(results, machine);
    const std::optional<SizeSummary> best = bestQuotable(results, machine, faults);
    if (!best) return readingOf(results, machine.nbProcessors, faults);
    // The interval is looked up for the very size and team being quoted, and printed with two
    // decimals like the speed-up itself, so the figure and its brackets can be compared digit by
    // digit.
    const std::string interval = intervalText(
        shownWith(best->bestSpeedUp, cellIntervals(results, best->size, best->bestThreads).speedUp,
                  1),
        2);
    const std::string where = (interval.empty() ? "" : " " + interval) + " with " +
                              plural(best->bestThreads, "thread", "threads") + ", at size " +
                              std::to_string(best->size);
    const std::string speedUp = fixed(best->bestSpeedUp, 2) + "x";
    // The test is on the unrounded speed-up: 1.004 counts as faster although it prints as 1.00x,
    // while exactly 1 falls on the other side. A best of 0.87 reads "no team beat the serial run;
    // the best was 0.87x with 2 threads", followed by the size.
    const std::string words = best->bestSpeedUp > 1
                                  ? speedUp + " faster" + where
                                  : "no team beat the serial run; the best was " + speedUp + where;
    // The limit as the size's row of the table names it, judged on every
    // measurement of the size.
    const Explanation limit = explainBestTeam(results, *best, limits);
    if (limit.limit != Limit::none) return words + ". What limits it: " + limit.words;
    // With no limit, the explanation may itself open with these words. They are cut off so that
    // the sentence does not say "ideal" twice: "at the ideal: X" becomes "Nothing holds it below
    // its ideal: X". rfind from position 0 matches at the very start only, so the same words
    // further in are left alone.
    const std::string atIdeal = "at the ideal: ";
    return words + ". Nothing holds it below its ideal: " +
           (limit.words.rfind(atIdeal, 0) == 0 ? limit.words.substr(atIdeal.size()) : limit.words);
}

// Per benchmark, the best figure that may be quoted and what binds it: what a
// reader came for, before anything else.
std::string answerSection(const PageFacts& facts, const LimitContext& limits) {
    std::string html = "<section id=\"answer\">\n<h2>The answer</h2>\n";
    for (const BenchmarkResults& results : facts.benchmarks) {
        html += "<p class=\"answer\" id=\"answer-" + results.name + "\"><strong>" +
                esc(results.title) + ":</strong> " +
                esc(answerWords(results, facts.machine, limits)) + "</p>\n";
    }
    html += paragraph(esc("Only measurements that settled, with no disturbed or stalled runs and "
                          "none above their ideal, are quoted; each benchmark's table below has "
                          "every size, and its notes say what was set aside. " +
                          idealWords(facts.machine)),
                      "key");
    return html + "</section>\n";
}

// Nothing is returned both where the measurement has no runs and where its fastest run is zero or
// less, a time too short to have been measured. The table then shows "-" for its runs instead of a
// count.
std::optional<RunSpread> spreadOf(const BenchmarkResults& results, int size, int nbThreads) {
    const auto found = results.runs.find({size, nbThreads});
    if (found == results.runs.end() || found->second.fastest <= 0) return std::nullopt;
    return found->second;
}

// The star is the mark that idealWords explains: with 4 processors, a team of 8 is shown as "8*"
// and a team of 4 as "4".
std::string teamCell(int nbThreads, int nbProcessors) {
    return std::to_string(nbThreads) + (isOversubscribed(nbThreads, nbProcessors) ? "*" : "");
}

// Keeps apart a directory with no runs file, a file with no runs of this benchmark, and runs that
// are there. In the last case the closing count tells whether some measurements still lack theirs.
// The result is plain text, escaped by benchmarkSection.
std::string spreadWords(const BenchmarkResults& results, const PageFacts& facts) {
    if (!facts.runsFile) {
        return std::string("No ") + runsFileFormat.fileName +
               ": the runs of each figure, and their spread, are not known.";
    }
    if (results.runs.empty()) return "None of its runs are in " + facts.runsFile->string() + ".";
    // The 93.75% is 1 - 2 x (1/2)^5: the median lies outside the five runs only if all five fall
    // on the same side of it. For a speed-up, a serial interval of 10 to 12 ms over a parallel one
    // of 5 to 6 ms gives 10 / 6 = 1.67 to 12 / 5 = 2.40, the widest pair of ratios.
    return "Each figure is the " + std::string(results.writtenWithMeans ? "mean" : "median") +
           " of its runs in " + facts.runsFile->string() +
           "; in brackets the distribution-free interval of that median, from the order of "
           "the runs (of five runs the fastest and the slowest, 93.75% sure to hold the "
           "median of the machine's times; for a speed-up, the serial interval's ends over "
           "the parallel interval's other ends). " +
           std::to_string(results.runs.size()) + " of the " +
           std::to_string(results.measurements.size()) + " measurements have their runs.";
}

// A sweep of many sizes would make a page no browser opens: past this many
// rows a table stops, and the file is the place to read the rest.
constexpr std::size_t mostTableRows = 2000;

// Tells the reader that rows were left out and where they are. Callers add it only when the full
// count is above mostTableRows, so a table of exactly 2000 rows carries no note.
std::string tableCut(std::size_t nbAll, const char* what, const BenchmarkResults& results) {
    return paragraph(
        esc("The first " + std::to_string(mostTableRows) + " of the " + std::to_string(nbAll) +
            " " + what + "; " + results.file.string() + " holds them all."),
        "note");
}

std::string summaryTable(const BenchmarkResults& results, const Machine& machine,
                         const LimitContext& limits) {
    const int nbProcessors = machine.nbProcessors;
    // The last argument is true for threads known to be unbound and also where the binding is not
    // on record, since bound() is false in both cases.
    const std::vector<SizeSummary> summaries =
        summariseSizes(results, nbProcessors, !machine.bound());
    // Where every best team is two threads, e at the best team is e at p=2.
    const bool eAtBest =
        std::any_of(summaries.begin(), summaries.end(),
                    [](const SizeSummary& s) { return s.bestThreads != 2; });
    std::string html = "<table class=\"summary\">\n";
    Cells head{"size", "serial ms", "best speed-up", "threads", "efficiency", "vs ideal", "e at p=2"};
    // The extra column is added here and again in each row below, in the same place before the
    // limit. The two conditions must stay the same, or the cells would slip under the wrong
    // headings.
    if (eAtBest) head.push_back("e at best");
    head.push_back("limit of the best team");
    html += headRow(head);
    std::size_t nbRows = 0;
    for (const SizeSummary& s : summaries) {
        // The count is compared before it is raised: the first 2000 rows meet the values 0 to 1999
        // and are written, and the next one meets 2000 and ends the loop. The note after the table
        // tests the same constant, so it appears just when rows were dropped.
        if (nbRows++ == mostTableRows) break;
        const CellIntervals intervals = cellIntervals(results, s.size, s.bestThreads);
        // Times are held in seconds and shown in milliseconds, hence the factor 1e3, which applies
        // to the interval along with the figure; speed-ups keep the factor 1. Figures without an
        // interval go through numberText.
        Cells row{std::to_string(s.size),
                  figureCell(shownWith(s.serialTime, intervals.serialTime, 1e3), 3),
                  figureCell(shownWith(s.bestSpeedUp, intervals.speedUp, 1), 2),
                  teamCell(s.bestThreads, nbProcessors),
                  numberText(s.bestEfficiency, 2),
                  numberText(s.bestAgainstIdeal, 2),
                  numberText(s.serialFractionAtTwo, 2)};
        if (eAtBest) row.push_back(numberText(s.serialFractionAtBest, 2));
        row.push_back(esc(explainBestTeam(results, s, limits).words));
        html += tableRow(row, 0, " data-size=\"" + std::to_string(s.size) + "\"");
    }
    html = boxed(html + "</table>\n");
    if (summaries.size() > mostTableRows) html += tableCut(summaries.size(), "sizes", results);
    // With two threads, S = 1.6 gives e = (0.625 - 0.5) / 0.5 = 0.25, a quarter of the work left
    // serial. S = 0.8 gives 1.5 and S = 2.5 gives -0.2; no share of the work can be either, which
    // is why the key warns about values outside 0 to 1. The last sentence changes with eAtBest, to
    // explain the column where it is left out.
    return html +
           paragraph(std::string("Speed-up S: serial time / parallel time; efficiency: S / p; vs "
                                 "ideal: S / the ideal; e: the serial fraction of Karp and Flatt, "
                                 "(1/S - 1/p) / (1 - 1/p), the share of the work that, left serial, "
                                 "would explain S: near 0 the work split well, and far above 1 or "
                                 "below 0 S is not set by a serial part but by something else "
                                 "(caches, noise, a stall)") +
                         (eAtBest ? "." : "; every best team is two threads, so e at the best "
                                          "team is e at p=2."),
                     "key");
}

// Folded by default, since it can be long. The note about dropped rows stands before the table
// here, so a reader who unfolds it learns at once that it is not complete.
std::string measurementTable(const BenchmarkResults& results, int nbProcessors) {
    std::string html = "<details id=\"" + results.name +
                       "-measurements\"><summary>Every measurement of " +
                       esc(results.file.string()) + " (" +
                       std::to_string(results.measurements.size()) + ")</summary>\n";
    if (results.measurements.size() > mostTableRows)
        html += tableCut(results.measurements.size(), "measurements", results);
    html += "<div class=\"table-box\">\n<table class=\"measurements\">\n";
    html += headRow({"size", "threads", "time ms", "speed-up", "efficiency", "runs",
                     "runs far from the median"});
    std::size_t nbRows = 0;
    for (const Measurement& m : results.measurements) {
        if (nbRows++ == mostTableRows) break;
        // The spread and the intervals are looked up separately: the spread fills the two run
        // columns, the intervals the brackets after time and speed-up. A measurement without a
        // spread keeps its row and shows "-" in those two columns.
        const std::optional<RunSpread> spread = spreadOf(results, m.size, m.nbThreads);
        const CellIntervals intervals = cellIntervals(results, m.size, m.nbThreads);
        html += tableRow(
            {std::to_string(m.size), teamCell(m.nbThreads, nbProcessors),
             figureCell(shownWith(m.executionTime, intervals.parallelTime, 1e3), 3),
             figureCell(shownWith(m.speedUp, intervals.speedUp, 1), 2), numberText(m.speedUp / m.nbThreads, 2),
             spread ? std::to_string(spread->nbRuns) : "-",
             spread ? std::to_string(spread->nbFarFromCentre) : "-"},
            0,
            " data-size=\"" + std::to_string(m.size) + "\" data-threads=\"" +
                std::to_string(m.nbThreads) + "\"");
    }
    return html + "</table>\n</div>\n</details>\n";
}

// The stem ties together the figure's id, the drawn SVG, looked up as the stem plus ".svg", and
// the file names in the caption. A chart that was not drawn still gets its figure, with the reason
// in place of the picture, so its absence is visible and the rest of the page is unaffected.
std::string chartFigure(const std::string& stem, const std::string& caption,
                        const PageFacts& facts) {
    const DrawnSvgs& charts = facts.charts;
    const auto svg = charts.byName.find(stem + ".svg");
    std::string html = "<figure id=\"chart-" + stem + "\">\n";
    if (svg == charts.byName.end()) {
        html +=
            paragraph(esc(stem + ": not drawn: " +
                          (charts.missing.empty() ? std::string("no such chart") : charts.missing)),
                      "missing");
    } else {
        // A chart gnuplot drew in some other form is missing from the page,
        // not a reason to keep the page and the charts from the directory.
        try {
            // The stem goes along with the SVG text because many charts end up in one document. If
            // inlinedSvg throws, nothing has been appended yet, so the message takes the place of
            // a whole chart and never follows half of one.
            html += inlinedSvg(svg->second, stem) + "\n";
        } catch (const std::invalid_argument& error) {
            html += paragraph(esc(stem + ".svg: not shown: " + error.what()), "missing");
        }
    }
    return html + "<figcaption>" + esc(caption) + " (" + esc(stem) + ".png, " + esc(stem) +
           ".svg)</figcaption>\n</figure>\n";
}

// Goes from the verdict to the evidence: the best teams, then what was set aside and the reading,
// then the charts, and last the table of every measurement.
std::string benchmarkSection(const BenchmarkResults& results, const PageFacts& facts,
                             const LimitContext& limits) {
    const Machine& machine = facts.machine;
    // The text below prints the first and last of both lists, so the results must hold at least
    // one measurement; front() and back() are undefined on an empty vector.
    const std::vector<int> sizes = results.sizes();
    const std::vector<int> teams = results.teamSizes();
    std::string html =
        "<section id=\"benchmark-" + results.name + "\">\n<h2>" + esc(results.title) + "</h2>\n";
    html += "<h3>The best team of each size, and what limits it</h3>\n";
    html += summaryTable(results, machine, limits);
    const std::vector<FaultyMeasurement> faults = faultsOf(results, machine);
    for (const std::string& line : faultLines(results, faults)) html += paragraph(esc(line), "note");
    for (const std::string& note : benchmarkNotes(results))
        html += paragraph(esc(note), "note");
    html += paragraph("<strong>Reading:</strong> " +
                      esc(readingOf(results, machine.nbProcessors, faults)));
    html += paragraph("<code>" + esc(results.file.string()) + "</code>: " +
                      std::to_string(results.measurements.size()) + " measurements, sizes " +
                      std::to_string(sizes.front()) + " to " + std::to_string(sizes.back()) + " (" +
                      esc(results.sizeWords) + "), teams of " + std::to_string(teams.front()) +
                      " to " + std::to_string(teams.back()) + " threads. " +
                      esc(spreadWords(results, facts)));
    html += "<h3>Charts</h3>\n";
    // Keyed by the names in chartNames. A name added there needs a caption here as well, because
    // at() throws std::out_of_range for one it does not find, and the page would not be written.
    const std::map<std::string, std::string> captions{
        {"speedup", "How the speed-up grows with the team"},
        {"efficiency", "How much of each thread is used, every size and team"},
        {"time", "How the time of one run grows with the size, one line per team"}};
    for (const std::string& chart : chartNames)
        html += chartFigure(results.name + "_" + chart, captions.at(chart), facts);
    html += "<h3>Every measurement, with the spread of its runs</h3>\n";
    html += measurementTable(results, machine.nbProcessors);
    return html + "</section>\n";
}

std::string limitsSection(const MeasuredLimits& limits,
                          const std::vector<BenchmarkResults>& benchmarks) {
    std::string html = "<section id=\"limits\">\n<h2>Measured limits</h2>\n";
    html += paragraph("From <code>" + esc(limits.file.string()) +
                      "</code>: the cost of starting and joining a team, and the bandwidth the "
                      "vector addition can draw on.");
    // Joins the two fork/join series into one row per team, in ascending order of threads. A team
    // measured in only one of them keeps an empty optional for the other, shown as "-"; printing 0
    // instead would read as a region that costs nothing.
    std::map<int, std::pair<std::optional<double>, std::optional<double>>> forkJoin;
    for (const auto& [team, cost] : limits.forkJoinLoop) forkJoin[team].first = cost;
    for (const auto& [team, cost] : limits.forkJoinReduction) forkJoin[team].second = cost;
    if (!forkJoin.empty()) {
        html += "<h3>Fork/join: one parallel region</h3>\n";
        std::string table = "<table class=\"fork-join\">\n";
        table += headRow({"threads", "loop µs", "loop with a sum reduction µs"});
        for (const auto& [team, costs] : forkJoin) {
            table += tableRow({std::to_string(team), costs.first ? numberText(*costs.first, 2) : "-",
                               costs.second ? numberText(*costs.second, 2) : "-"});
        }
        html += boxed(table + "</table>\n");
    }
    if (!limits.bandwidth.empty()) {
        html += "<h3>Bandwidth of the vector addition, GB/s (threads 1: the serial loop)</h3>\n";
        html += paragraph(
            "Two sizes: the vector addition's largest, whose vectors may sit in the caches, and "
            "one four times the largest cache, which only memory can feed.",
            "key");
        std::string table = "<table class=\"bandwidth\">\n";
        table += headRow({"size", "threads", "GB/s"});
        std::vector<std::string> fallingTeams;
        for (const auto& [size, teams] : limits.bandwidth) {
            // The entry for one thread is the serial loop, the yardstick for the larger teams of
            // the same size. Where it was not measured, the teams are still listed but none is
            // compared.
            const auto serial = teams.find(1);
            for (const auto& [team, gigabytes] : teams) {
                table += tableRow(
                    {std::to_string(size), std::to_string(team), numberText(gigabytes, 2)});
                // Collects the teams that draw strictly less than the serial loop at the same
                // size, for one note after the table. With 12 GB/s serial, a team of 4 at 11.5 is
                // named as "4 threads at" that size, and one at exactly 12 is not.
                if (team > 1 && serial != teams.end() && gigabytes < serial->second) {
                    fallingTeams.push_back(std::to_string(team) + " threads at " +
                                           std::to_string(size));
                }
            }
        }
        html += boxed(table + "</table>\n");
        if (!fallingTeams.empty()) {
            std::string which;
            for (const std::string& team : fallingTeams) which += (which.empty() ? "" : ", ") + team;
            html += paragraph(
                esc("Below the serial loop's bandwidth: " + which +
                    ". A team draws less than one thread when its threads wait for a processor "
                    "(more threads than processors, or another program busy), or when they "
                    "share what one thread already used up (the memory bus, a shared cache)."),
                "note");
        }
    }
    // The bounds need both the benchmarks' times and the measured limits. The heading waits until
    // there is at least one, so that no empty list is shown.
    const std::vector<std::string> bounds = kernelBounds(benchmarks, limits);
    if (!bounds.empty()) {
        html += "<h3>The kernels at their bound</h3>\n<ul class=\"kernel-bounds\">\n";
        for (const std::string& bound : bounds) html += "<li>" + esc(bound) + "</li>\n";
        html += "</ul>\n";
    }
    return html + "</section>\n";
}

std::string rankSection(const PageFacts& facts) {
    std::string html = "<section id=\"rank-studies\">\n<h2>Rank studies</h2>\n";
    html += paragraph(
        "Speed-up against one process alone on the whole size; total: ranks x "
        "threads per rank; efficacity: speed-up / total.");
    for (const RankResults& results : facts.rankStudies) {
        html += "<h3 id=\"rank-" + results.name + "\">" + esc(results.title) + "</h3>\n";
        html += paragraph("<code>" + esc(results.file.string()) + "</code>: " +
                          std::to_string(results.measurements.size()) + " measurements.");
        // The file may hold the same measurement more than once. The note gives the number of rows
        // that repeat one and the line of the first, so that the reader can find them in the file.
        if (results.nbReplaced > 0) {
            html += paragraph(
                esc(plural(results.nbReplaced, "row repeats", "rows repeat") +
                    " an earlier measurement (first on line " +
                    std::to_string(results.firstRepeatedLine) + "): the last row of each is used"),
                "note");
        }
        std::string table = "<table class=\"rank-measurements\">\n";
        table += headRow(
            {"size", "ranks", "threads per rank", "total", "time ms", "speed-up", "efficacity"});
        // Ranks and threads together identify a measurement here, so the interval is looked up by
        // size, ranks and threads, not by the total: 2 ranks x 4 threads and 4 ranks x 2 threads
        // have the same total of 8 but are separate rows.
        for (const RankMeasurement& m : results.measurements) {
            const CellIntervals intervals =
                rankCellIntervals(results, m.size, m.nbRanks, m.nbThreads);
            // Efficacity divides by all the threads at work, not by the ranks: a speed-up of 4
            // from 2 ranks x 4 threads is 4 / 8 = 0.50.
            table +=
                tableRow({std::to_string(m.size), std::to_string(m.nbRanks),
                          std::to_string(m.nbThreads), std::to_string(m.totalThreads()),
                          figureCell(shownWith(m.executionTime, intervals.parallelTime, 1e3), 3),
                          figureCell(shownWith(m.speedUp, intervals.speedUp, 1), 2),
                          numberText(m.speedUp / m.totalThreads(), 2)},
                         0,
                         " data-size=\"" + std::to_string(m.size) + "\" data-ranks=\"" +
                             std::to_string(m.nbRanks) + "\" data-threads=\"" +
                             std::to_string(m.nbThreads) + "\"");
        }
        html += boxed(table + "</table>\n");
        // Set once a pair is found at any size. It stays false when the study never measured the
        // same number of workers in both forms, and one sentence then says why no comparison is
        // shown.
        bool compared = false;
        for (const int size : results.sizes()) {
            for (const RanksAgainstThreads& pair : ranksAgainstThreads(results, size)) {
                // The worker count is passed twice, once as the ranks of one thread each and once
                // as the threads of a single rank; the arguments have to keep the order of the
                // format.
                html += paragraph(esc(
                    printed("size %d: %d ranks x 1 thread: %.2f; 1 rank x %d threads: %.2f", size,
                            pair.nbWorkers, pair.rankSpeedUp, pair.nbWorkers, pair.threadSpeedUp)));
                compared = true;
            }
        }
        if (!compared) {
            html += paragraph(
                "No R was measured both as R ranks x 1 thread and as 1 rank x R "
                "threads.");
        }
        // If this chart was not drawn, chartFigure puts the reason here, as it does for the
        // benchmarks' charts.
        html += chartFigure(rankChartStem(results.name),
                            "The speed-up against all threads at the largest size", facts);
    }
    // A record that could not be read is reported with its reason, and kept apart from a record
    // that is not there at all.
    html += "<h3>The runs of the rank study</h3>\n";
    if (!facts.rankConditionsMissing.empty())
        html += paragraph(esc("not read: " + facts.rankConditionsMissing), "note");
    else if (facts.rankConditions.empty())
        html += paragraph(std::string("No record of them (no ") + environmentFileName + ").");
    // Runs are numbered from 1 in the order of rankConditions. Each gets its own table, since the
    // runs of one study may have been made under different conditions.
    int run = 0;
    for (const RunConditions& conditions : facts.rankConditions) {
        html += "<h4>Run " + std::to_string(++run) + "</h4>\n";
        html += factsTable(conditionPageRows(conditions));
    }
    return html + "</section>\n";
}

}  // namespace

// With benchmarks, the answer comes first, then the run, each benchmark and the measured limits. A
// directory with rank studies alone has no single run to describe, so a short section points to
// the conditions recorded for each run. The rank studies come last in either case.
std::string resultsPage(const PageFacts& facts) {
    const Machine& machine = facts.machine;
    // The directory is in the run's block; a title names the run by when it
    // started, so that two pages open side by side can be told apart.
    const std::string title =
        machine.conditions ? "omp-speedup results of " + machine.conditions->startTime
                           : std::string("omp-speedup results");
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
        esc(title) + "</title>\n<style>" + pageStyle + "</style>\n</head>\n<body>\n<h1>" +
        esc(title) + "</h1>\n";
    // The links name the ids that the section builders write, so an id changed there has to be
    // changed here too. Links to the answer, the limits and the rank studies appear only when the
    // facts hold something for them.
    html += "<nav><p>";
    if (!facts.benchmarks.empty()) html += "<a href=\"#answer\">answer</a> · ";
    html += "<a href=\"#run\">run and machine</a>";
    for (const BenchmarkResults& results : facts.benchmarks)
        html += " · <a href=\"#benchmark-" + results.name + "\">" + esc(results.title) + "</a>";
    if (facts.limits) html += " · <a href=\"#limits\">measured limits</a>";
    if (!facts.rankStudies.empty()) html += " · <a href=\"#rank-studies\">rank studies</a>";
    html += "</p></nav>\n";
    // Said once at the top, because the same reason otherwise appears only inside the figures, far
    // down the page.
    if (!facts.charts.missing.empty())
        html += paragraph(esc("No chart is drawn: " + facts.charts.missing + "."), "missing");
    for (const std::string& note : facts.charts.notes) html += paragraph(esc(note), "note");
    if (!facts.benchmarks.empty()) {
        // Made before the sections because both the answer and each benchmark's table take it. The
        // measured limits are passed as the optional they are, with or without a value.
        const LimitContext limits = limitContextFor(machine, facts.limits);
        html += answerSection(facts, limits);
        html += runSection(facts);
        for (const BenchmarkResults& results : facts.benchmarks)
            html += benchmarkSection(results, facts, limits);
        if (facts.limits) html += limitsSection(*facts.limits, facts.benchmarks);
    } else {
        // Keeps the ids "run" and "machine" that runSection would have written, so the link to the
        // run at the top of the page still leads somewhere.
        html += "<section id=\"run\">\n<h2>The run and the machine</h2>\n"
                "<p id=\"machine\">Each run of the rank study recorded its own: see below.</p>\n"
                "</section>\n";
    }
    if (!facts.rankStudies.empty()) html += rankSection(facts);
    return html + "</body>\n</html>\n";
}
