/*
 * Turns chart plans into finished files by running gnuplot once on one script and publishing the
 * results as a single set. drawCharts asks the planner for plans aimed at a temporary work
 * directory, writes their data and joined commands there, runs gnuplot under the time limit and
 * checks that the promised charts exist. Companion files are then made from the SVG text and put
 * beside the charts, and moveIntoPlace stages the whole list in the output directory before one
 * replacement call. The failures caught on the way become ChartError, while Interrupted passes
 * through unchanged.
 */
#include "report/charts/chart_drawing.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <stdexcept>
#include <system_error>

#include "harness/child_process.h"
#include "harness/file_set_replacement.h"
#include "harness/input_files.h"
#include "harness/temporary_directory.h"
#include "harness/text_format.h"

namespace {

// Enough for the lines a message keeps; the rest of a chatty gnuplot's output
// is read and dropped.
constexpr std::size_t keptGnuplotOutput = 16384;
constexpr std::size_t longestGnuplotLine = 300;

// writeNewFile reports a problem as text, with an empty string for success; here that text becomes
// an exception, so callers need no check.
void writeWorkFile(const std::filesystem::path& file, const std::string& content) {
    const std::string problem = writeNewFile(file, content);
    if (!problem.empty()) throw ChartError("cannot write " + file.string() + ": " + problem);
}

std::string fileText(const std::filesystem::path& file) {
    std::string text;
    // Cleared first so that the message cannot carry an error left behind by an earlier call.
    errno = 0;
    std::FILE* fp = std::fopen(file.string().c_str(), "rb");
    if (fp == nullptr) {
        throw ChartError("cannot read " + file.string() + ": " + std::strerror(errno));
    }
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, fp)) > 0) text.append(buffer, got);
    // fread returns 0 both at the end and on an error, and only the open stream can tell which, so
    // this is asked before fclose.
    const bool failed = std::ferror(fp) != 0;
    std::fclose(fp);
    if (failed) throw ChartError("cannot read " + file.string());
    return text;
}

// The first lines of what gnuplot said, each cut to a readable length.
std::vector<std::string> firstLines(const ProgramRun& run) {
    std::vector<std::string> lines;
    std::string::size_type begin = 0;
    const std::string& text = run.output;
    // Output already cut while it was captured counts as more, even when few lines of it remain.
    bool more = run.outputCut;
    while (begin < text.size()) {
        auto end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        // Tested only when a further line begins, so output of exactly gnuplotLinesKept lines gets
        // no closing remark.
        if (lines.size() == gnuplotLinesKept) {
            more = true;
            break;
        }
        std::string line = text.substr(begin, std::min(end - begin, longestGnuplotLine));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Goes by the uncut length: a line of 300 characters stays as it is, one of 301 loses its
        // last character and gains the dots.
        if (end - begin > longestGnuplotLine) line += "...";
        lines.push_back(line);
        begin = end + 1;
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    // Added after trailing blank lines are dropped, so the result can hold one entry more than
    // gnuplotLinesKept.
    if (more) lines.push_back("[the rest of gnuplot's output is left out]");
    return lines;
}

std::string secondsText(std::chrono::milliseconds duration) {
    // Dividing as a double keeps fractions: 1500 ms gives "1.5 s" and 60000 ms gives "60 s".
    return printed("%g s", static_cast<double>(duration.count()) / 1000);
}

// Writes the content under a random name in the destination's own directory and returns that name;
// the destination itself is not touched here.
std::filesystem::path stage(const std::string& content, const std::filesystem::path& destination,
                            std::random_device& entropy) {
    std::string problem;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path staged = destination;
        staged += printed(".%08x.part", static_cast<unsigned>(entropy()));
        problem = writeNewFile(staged, content);
        if (problem.empty()) return staged;
        // Only a name already taken is worth another draw; other problems end the loop at once and
        // go into the message.
        if (problem != "exists") break;
    }
    throw ChartError("cannot write " + destination.string() + ": " +
                     (problem == "exists" ? "every name tried beside it is taken" : problem));
}

// A fresh file beside each chart's name, holding the new chart; they replace
// the old ones together, once every chart is staged.
void moveIntoPlace(const std::filesystem::path& work, const std::vector<std::string>& names,
                   const std::filesystem::path& outputDirectory) {
    std::random_device entropy;
    std::vector<StagedFile> charts;
    try {
        for (const auto& name : names) {
            const std::filesystem::path destination = outputDirectory / name;
            charts.push_back({stage(fileText(work / name), destination, entropy), destination});
        }
    } catch (const ChartError&) {
        std::error_code ignored;
        // The error_code form does not throw when a removal fails, so the ChartError being
        // rethrown stays the one reported.
        for (const StagedFile& chart : charts) std::filesystem::remove(chart.staged, ignored);
        throw;
    }
    const std::string problem = replaceFilesTogether(charts);
    if (!problem.empty()) throw ChartError(problem);
}

// The caller owns the optional, so the directory outlives this function while a failure to create
// it still becomes a ChartError.
void makeWorkDirectory(std::optional<TemporaryDirectory>& work) {
    try {
        work.emplace("omp-speedup-report-");
    } catch (const std::runtime_error& error) {
        throw ChartError(error.what());
    }
}

// The companions join the charts in the work directory, so that one move puts
// the whole set into place.
std::vector<std::string> writeCompanions(const CompanionFiles& companions, const DrawnSvgs& svgs,
                                         const std::filesystem::path& work) {
    std::vector<std::string> names;
    // Companions are optional: an empty std::function would throw if it were called.
    if (!companions) return names;
    std::vector<DataFile> files;
    try {
        files = companions(svgs);
    } catch (const std::invalid_argument& error) {
        throw ChartError(std::string("cannot make the files that hold the charts: ") +
                         error.what());
    }
    for (const DataFile& file : files) {
        writeWorkFile(work / file.name, file.content);
        names.push_back(file.name);
    }
    return names;
}

bool isSvg(const std::string& name) {
    // The length test keeps the subtraction from wrapping on short names, and a bare ".svg" does
    // not count.
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".svg") == 0;
}

}  // namespace

DrawnCharts drawCharts(const ChartPlanner& planCharts, const std::filesystem::path& outputDirectory,
                       std::chrono::milliseconds timeLimit, const CompanionFiles& companions) {
    const std::optional<std::filesystem::path> gnuplot = findProgramOnPath("gnuplot");
    if (!gnuplot) {
        DrawnCharts drawn;
        if (!companions) return drawn;
        std::optional<TemporaryDirectory> work;
        makeWorkDirectory(work);
        DrawnSvgs none;
        // With no SVG text in the map, this reason is what the callback has to show in place of
        // charts.
        none.missing = gnuplotMissing;
        drawn.companions = writeCompanions(companions, none, work->path());
        moveIntoPlace(work->path(), drawn.companions, outputDirectory);
        return drawn;
    }

    std::optional<TemporaryDirectory> work;
    makeWorkDirectory(work);
    std::string script;
    DrawnCharts drawn;
    try {
        // Has to lead the script, since it sets the pngTerminal that each pngOutput expands.
        script = scriptPreamble();
        for (const ChartPlan& plan : planCharts(work->path())) {
            for (const DataFile& data : plan.dataFiles) {
                writeWorkFile(work->path() / data.name, data.content);
            }
            script += plan.commands;
            if (!plan.note.empty()) drawn.notes.push_back(plan.note);
            drawn.files.insert(drawn.files.end(), plan.files.begin(), plan.files.end());
        }
    } catch (const std::invalid_argument& error) {
        // Reached, for example, when gnuplotQuoted refuses a control character in a title or path.
        throw ChartError(std::string("cannot draw the charts: ") + error.what());
    }
    const std::filesystem::path scriptFile = work->path() / "charts.gp";
    writeWorkFile(scriptFile, script);

    ProgramRun run;
    try {
        run = runProgram(*gnuplot, {scriptFile.string()}, timeLimit, keptGnuplotOutput);
    } catch (const Interrupted&) {
        // Caught ahead of the wider handler, so that a request to stop is not reported as a chart
        // failure.
        throw;
    } catch (const std::runtime_error& error) {
        throw ChartError(error.what());
    }
    // Looked at before the exit status, so a run that was stopped is explained by its limit and
    // not by how it ended.
    if (run.timedOut) {
        throw ChartError(gnuplot->string() + " did not finish the charts within " +
                         secondsText(timeLimit) +
                         " and was stopped (--time-limit SECONDS gives it longer)");
    }
    if (run.status != 0) {
        std::vector<std::string> said = firstLines(run);
        throw ChartError(gnuplot->string() + " failed with exit status " +
                             std::to_string(run.status) + (said.empty() ? "" : ", saying:"),
                         said);
    }

    // A zero exit status does not prove that each planned file was written, so this is settled
    // before anything reaches the output directory.
    for (const auto& name : drawn.files) {
        if (!std::filesystem::exists(work->path() / name)) {
            throw ChartError(gnuplot->string() + " did not draw " + name);
        }
    }
    DrawnSvgs svgs;
    svgs.notes = drawn.notes;
    for (const auto& name : drawn.files)
        if (isSvg(name)) svgs.byName[name] = fileText(work->path() / name);
    drawn.companions = writeCompanions(companions, svgs, work->path());
    // Charts and companions go through one call, so a page is not replaced without the charts it
    // was made from.
    std::vector<std::string> set = drawn.files;
    set.insert(set.end(), drawn.companions.begin(), drawn.companions.end());
    moveIntoPlace(work->path(), set, outputDirectory);
    return drawn;
}
