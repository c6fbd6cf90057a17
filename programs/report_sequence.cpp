#include "programs/report_sequence.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "harness/child_process.h"
#include "harness/console_output.h"
#include "harness/directory_lock.h"
#include "harness/output_error.h"
#include "harness/output_signals.h"
#include "harness/printable_text.h"
#include "harness/processor_count.h"
#include "harness/result_files.h"
#include "harness/result_formats.h"
#include "harness/settings_index.h"
#include "programs/report_command_line.h"
#include "report/analysis/cell_faults.h"
#include "report/analysis/setting_figures.h"
#include "report/charts/benchmark_charts.h"
#include "report/charts/chart_drawing.h"
#include "report/charts/rank_charts.h"
#include "report/charts/setting_charts.h"
#include "report/input/input_error.h"
#include "report/input/report_inputs.h"
#include "report/input/settings_study.h"
#include "report/page/results_page.h"
#include "report/page/settings_page.h"
#include "report/text/rank_summary.h"
#include "report/text/settings_summary.h"
#include "report/text/summary_text.h"

namespace {

constexpr const char* programName = "omp-speedup-report";

// One line on standard error; whatever came from outside (a path, gnuplot's
// words) cannot end the line early or drive the terminal.
void complain(const std::string& message) {
    std::cerr << programName << ": " << escapedControls(message) << "\n";
}

// Why DIR cannot be read, in the words that are true of it; empty when it can.
std::string directoryProblem(const std::filesystem::path& directory) {
    if (directory.empty()) return "";
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(directory, error);
    if (status.type() == std::filesystem::file_type::not_found) return "no such directory";
    if (error) return "cannot reach it: " + error.message();
    if (status.type() != std::filesystem::file_type::directory) return "not a directory";
    // Entering it is what reading its files needs.
    (void)std::filesystem::status(directory / ".", error);
    if (error) return "cannot enter the directory: " + error.message();
    return "";
}

std::string chartsLine(const std::vector<std::string>& files, const std::filesystem::path& dir) {
    std::string line = "charts:";
    for (const auto& file : files) line += " " + file;
    return line + " in " +
           (dir.empty() ? std::string("the current directory") : escapedControls(dir.string()));
}

// What the report of one directory read, for a study that sets it beside others.
struct DirectoryRead {
    ReportInputs inputs;
    Machine machine;
};

// The report of one results directory, which the caller holds locked.
// `context` opens each line on standard error that names no file: which
// setting of a study it is about.
int reportLocked(const std::filesystem::path& directory, std::chrono::milliseconds timeLimit,
                 DirectoryRead* kept, const std::string& context = "") {
    const std::filesystem::path shown = directory.empty() ? "." : directory;
    ReportInputs inputs = readReportInputs(directory);
    if (!inputs.problems.empty()) {
        for (const auto& problem : inputs.problems) complain(problem);
        return 2;
    }
    const bool singleProcess = !inputs.benchmarks.empty();

    // Results are often read on another machine than the one that measured
    // them: its own record of the processors comes first.
    Machine machine;
    if (inputs.recordedMachine) {
        machine = *inputs.recordedMachine;
    } else {
        machine.nbProcessors = processorCount();
        if (!inputs.environmentSetAside.empty())
            machine.countedBecause = inputs.environmentSetAside;
    }
    if (kept != nullptr) *kept = DirectoryRead{inputs, machine};
    const std::optional<std::filesystem::path> runsFile =
        inputs.runs ? std::optional<std::filesystem::path>(inputs.runs->file) : std::nullopt;
    try {
        if (singleProcess) {
            writeSummary(std::cout, inputs.benchmarks, machine, runsFile, inputs.notes,
                         inputs.limits ? &*inputs.limits : nullptr);
            std::cout << "\n";
            // A figure no one should quote is named where a script that keeps
            // only the summary, or only the errors, still sees it.
            flushConsole();
            for (const BenchmarkResults& results : inputs.benchmarks) {
                for (const std::string& line : faultLines(results, faultsOf(results, machine)))
                    complain(context + results.name + ": " + line);
            }
        }
        if (!inputs.rankStudies.empty()) {
            writeRankSummary(std::cout, inputs.rankStudies, inputs.rankNotes);
            std::cout << "\n";
        }
        // The summary is out before gnuplot takes its time.
        flushConsole();
        // The benchmarks' charts sit side by side, on the page as in the
        // directory: one scale for each kind lets their heights and colours
        // be compared.
        const SharedScales scales = sharedScales(inputs.benchmarks);
        const auto planEveryChart = [&](const std::filesystem::path& work) {
            std::vector<ChartPlan> plans;
            for (const auto& results : inputs.benchmarks) {
                plans.push_back(planCharts(results, machine, work,
                                           inputs.limits ? &*inputs.limits : nullptr, scales));
            }
            for (const auto& results : inputs.rankStudies)
                plans.push_back(planRankChart(results, work));
            return plans;
        };
        const auto writePage = [&](const DrawnSvgs& svgs) {
            const PageFacts facts{directory,
                                  machine,
                                  inputs.benchmarks,
                                  inputs.notes,
                                  runsFile,
                                  inputs.limits ? &*inputs.limits : nullptr,
                                  inputs.rankStudies,
                                  inputs.rankConditions,
                                  inputs.rankConditionsMissing,
                                  svgs};
            return std::vector<DataFile>{{resultsPageName, resultsPage(facts)}};
        };
        const DrawnCharts charts = drawCharts(planEveryChart, directory, timeLimit, writePage);
        if (charts.files.empty()) {
            std::cout << "charts need gnuplot: sudo apt-get install gnuplot-nox\n";
        } else {
            std::cout << chartsLine(charts.files, directory) << "\n";
            for (const auto& note : charts.notes) std::cout << note << "\n";
        }
        for (const auto& page : charts.companions)
            std::cout << "page: " << escapedControls((shown / page).string()) << "\n";
        flushConsole();
    } catch (const ChartError& failure) {
        std::cout.flush();
        complain(context + failure.what());
        for (const auto& line : failure.output) std::cerr << escapedControls(line) << "\n";
        return 1;
    } catch (const OutputError& failure) {
        complain(context + failure.what());
        return 1;
    }
    return 0;
}

// Why a directory cannot be reported, said and turned into the exit status;
// 0 when it can.
int refuseDirectory(const std::filesystem::path& directory) {
    const std::string problem = directoryProblem(directory);
    if (problem.empty()) return 0;
    complain(directory.string() + ": " + problem);
    return 2;
}

// A run still writing its files would be read half done, and the charts
// it is about to replace drawn from them: leave the directory to it.
bool inUseByRun(const DirectoryLock& lock, const std::filesystem::path& shown) {
    if (lock.outcome() != DirectoryLock::Outcome::inUse) return false;
    complain(shown.string() + ": a run is writing its results there; report when it ends");
    return true;
}

// A study of settings: each setting's directory reported as a directory of
// its own, so that each can be read alone, then the settings side by side on
// the study's page. A setting that cannot be read is named and left out of
// the comparison; the others still are compared.
int reportStudy(const std::filesystem::path& directory, const SettingsIndex& index,
                std::chrono::milliseconds timeLimit) {
    const std::filesystem::path shown = directory.empty() ? "." : directory;
    int status = 0;
    std::vector<SettingResults> settings;
    for (const SettingsIndex::Entry& entry : index.settings) {
        SettingResults setting;
        setting.directory = entry.directory;
        setting.setting = entry.setting;
        const std::string name = entry.directory + " (" + settingName(setting) + ")";
        const std::filesystem::path settingDirectory = directory / entry.directory;
        std::cout << "== " << escapedControls(name) << " ==\n";
        flushConsole();
        int settingStatus = refuseDirectory(settingDirectory);
        if (settingStatus == 0) {
            const DirectoryLock lock(settingDirectory);
            DirectoryRead read;
            if (inUseByRun(lock, settingDirectory)) {
                settingStatus = 1;
            } else {
                settingStatus = reportLocked(settingDirectory, timeLimit, &read, name + ": ");
                // A setting whose charts failed still has figures to compare.
                if (settingStatus == 0 || !read.inputs.benchmarks.empty()) {
                    setting.read = !read.inputs.benchmarks.empty();
                    setting.benchmarks = std::move(read.inputs.benchmarks);
                    setting.machine = std::move(read.machine);
                }
                try {
                    setting.records = readSettingRecords(settingDirectory);
                } catch (const InputError& error) {
                    setting.recordsProblem = error.what();
                    complain(name + ": " + error.what());
                    settingStatus = std::max(settingStatus, 2);
                }
            }
        }
        if (settingStatus != 0) {
            complain(name + ": " +
                     (setting.read ? std::string("reported in part, for the reason above")
                                   : std::string("not compared, for the reason above")));
            status = std::max(status, settingStatus);
        }
        std::cout << "\n";
        settings.push_back(std::move(setting));
    }

    const std::vector<BenchmarkComparison> comparisons = compareSettings(settings);
    std::cout << "== the settings side by side ==\n";
    writeSettingsSummary(std::cout, index, settings, comparisons);
    std::cout << "\n";
    flushConsole();
    const auto planEveryChart = [&](const std::filesystem::path& work) {
        std::vector<ChartPlan> plans;
        for (const BenchmarkComparison& comparison : comparisons) {
            for (std::size_t axis = 0; axis < index.axes.size(); ++axis) {
                if (auto plan = planSettingChart(comparison, index, axis, work))
                    plans.push_back(std::move(*plan));
            }
        }
        return plans;
    };
    const auto writePage = [&](const DrawnSvgs& svgs) {
        const SettingsPageFacts facts{index, settings, comparisons, svgs};
        return std::vector<DataFile>{{resultsPageName, settingsPage(facts)}};
    };
    try {
        const DrawnCharts charts = drawCharts(planEveryChart, directory, timeLimit, writePage);
        if (charts.files.empty()) {
            std::cout << "charts need gnuplot: sudo apt-get install gnuplot-nox\n";
        } else {
            std::cout << chartsLine(charts.files, directory) << "\n";
        }
        for (const auto& page : charts.companions)
            std::cout << "page: " << escapedControls((shown / page).string()) << "\n";
        flushConsole();
    } catch (const ChartError& failure) {
        std::cout.flush();
        complain(failure.what());
        for (const auto& line : failure.output) std::cerr << escapedControls(line) << "\n";
        return std::max(status, 1);
    } catch (const OutputError& failure) {
        complain(failure.what());
        return std::max(status, 1);
    }
    return status;
}

int report(const ReportCommand& command) {
    const std::filesystem::path& directory = command.directory;
    if (const int refused = refuseDirectory(directory)) return refused;
    const std::filesystem::path shown = directory.empty() ? "." : directory;
    const DirectoryLock lock(shown);
    if (inUseByRun(lock, shown)) return 1;
    std::optional<SettingsIndex> index;
    try {
        index = readSettingsIndexIfAny(directory);
    } catch (const InputError& error) {
        complain(error.what());
        return 2;
    }
    if (index) return reportStudy(directory, *index, command.timeLimit);
    return reportLocked(directory, command.timeLimit, nullptr);
}

}  // namespace

int runReport(int argc, char** argv) {
    reportOutputFailuresAsErrors();
    try {
        ReportCommand command;
        const std::optional<int> answered = answerCommandLine(
            reportGrammar(), {argv + 1, argv + argc}, [&](const ParsedOptions& options) {
                command = reportCommandOf(options, std::getenv(reportTimeLimitVariable));
            });
        if (answered) return *answered;
        return report(command);
    } catch (const OutputError& failure) {
        complain(failure.what());
        return 1;
    } catch (const OutOfMemory& failure) {
        complain(failure.what());
        return 1;
    } catch (const std::bad_alloc&) {
        complain("out of memory for the summary and the charts");
        return 1;
    } catch (const Interrupted& interruption) {
        // The temporary files are gone and gnuplot has ended: now stop as the
        // signal asked, so that whoever sent it sees it obeyed.
        complain("stopped by signal " + std::to_string(interruption.signal) +
                 " while gnuplot drew the charts; no chart was changed");
        std::cerr.flush();
        std::signal(interruption.signal, SIG_DFL);
        std::raise(interruption.signal);
        return 128 + interruption.signal;
    }
}
