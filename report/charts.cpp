/*
 * Draws the charts of all benchmarks in a single gnuplot run and then puts them into the output
 * directory. Each benchmark's plan adds its data files to a temporary directory and its commands
 * to one shared script, while the expected chart names are collected. After gnuplot has run, its
 * exit status and the presence of every expected file are checked before the first chart is moved.
 * Failures of the steps along the way are turned into ChartError, so that callers have one type to
 * catch.
 */
#include "report/charts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>

#include "report/chart_script.h"
#include "report/child_process.h"
#include "report/temporary_directory.h"

namespace {

void writeTextFile(const std::filesystem::path& file, const std::string& content) {
    // Cleared first because a C library call may fail without setting errno; an old value would
    // then be reported as the cause.
    errno = 0;
    std::FILE* fp = std::fopen(file.string().c_str(), "wb");
    bool written = fp != nullptr;
    int error = errno;
    if (written) {
        written = std::fwrite(content.data(), 1, content.size(), fp) == content.size();
        if (!written) error = errno;
        // Buffered data may reach the disk only on closing, so a full disk can first show here.
        // The file is closed after a failed write too, but the earlier error is the one kept.
        if (std::fclose(fp) != 0 && written) {
            written = false;
            error = errno;
        }
    }
    if (!written) {
        throw ChartError("cannot write " + file.string() + ": " +
                         (error != 0 ? std::strerror(error) : "unknown error"));
    }
}

std::string fileText(const std::filesystem::path& file) {
    std::string text;
    // A log that cannot be opened gives an empty text, and the failure message then simply leaves
    // out what gnuplot said.
    if (std::FILE* fp = std::fopen(file.string().c_str(), "rb")) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, fp)) > 0) text.append(buffer, got);
        std::fclose(fp);
    }
    return text;
}

// Copies a chart next to its final name, then renames it into place: a reader
// of the directory sees the old chart or the new one, never half of one.
void moveIntoPlace(const std::filesystem::path& drawn, const std::filesystem::path& destination) {
    std::filesystem::path partial = destination;
    partial += ".part";
    std::error_code error;
    // Copied rather than renamed directly, since the temporary directory may lie on another file
    // system, which a rename cannot cross. The partial file shares the destination's directory, so
    // the final rename stays within one.
    std::filesystem::copy_file(drawn, partial, std::filesystem::copy_options::overwrite_existing,
                               error);
    if (!error) std::filesystem::rename(partial, destination, error);
    if (error) {
        // The clean-up has its own error code, so that the message below still tells why the copy
        // or rename failed.
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        throw ChartError("cannot write " + destination.string() + ": " + error.message());
    }
}

}  // namespace

std::vector<std::string> drawCharts(const std::vector<BenchmarkResults>& benchmarks,
                                    int nbProcessors,
                                    const std::filesystem::path& outputDirectory) {
    const std::optional<std::filesystem::path> gnuplot = findProgramOnPath("gnuplot");
    // Leaves before any directory or file is created.
    if (!gnuplot) return {};

    // An optional lets the directory be created inside the try block and still live until the
    // charts have been moved out of it.
    std::optional<TemporaryDirectory> work;
    try {
        work.emplace("omp-speedup-report-");
    } catch (const std::runtime_error& error) {
        throw ChartError(error.what());
    }
    std::string script;
    std::vector<std::string> names;
    try {
        script = scriptPreamble();
        for (const auto& results : benchmarks) {
            const ChartPlan plan = planCharts(results, nbProcessors, work->path());
            for (const DataFile& data : plan.dataFiles) {
                writeTextFile(work->path() / data.name, data.content);
            }
            script += plan.commands;
            for (const auto& chart : chartNames) {
                names.push_back(results.name + "_" + chart + ".png");
                names.push_back(results.name + "_" + chart + ".svg");
            }
        }
    } catch (const std::invalid_argument& error) {
        // Text that gnuplotQuoted refuses arrives here. A ChartError from writeTextFile is a
        // runtime_error, not an invalid_argument, so it passes by with its own message.
        throw ChartError(std::string("cannot draw the charts: ") + error.what());
    }
    const std::filesystem::path scriptFile = work->path() / "charts.gp";
    writeTextFile(scriptFile, script);

    const std::filesystem::path log = work->path() / "gnuplot.log";
    int status = 0;
    try {
        status = runProgram(*gnuplot, {scriptFile.string()}, log);
    } catch (const std::runtime_error& error) {
        throw ChartError(error.what());
    }
    if (status != 0) {
        std::string said = fileText(log);
        while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
        throw ChartError(gnuplot->string() + " failed with exit status " + std::to_string(status) +
                         (said.empty() ? "" : ", saying:\n" + said));
    }

    // An exit status of zero does not prove that each chart was written. All names are checked
    // before any is moved, so a missing chart leaves the output directory untouched.
    for (const auto& name : names) {
        if (!std::filesystem::exists(work->path() / name)) {
            throw ChartError(gnuplot->string() + " did not draw " + name);
        }
    }
    for (const auto& name : names) moveIntoPlace(work->path() / name, outputDirectory / name);
    return names;
}
