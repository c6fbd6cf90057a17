#include "report/input/report_inputs.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "harness/kernel_name.h"
#include "harness/result_formats.h"
#include "harness/run_conditions.h"
#include "report/input/input_error.h"
#include "report/input/rank_runs.h"
#include "report/input/run_membership.h"

namespace {

template <typename Read>
void readOne(ReportInputs& inputs, const std::filesystem::path& file, Read read) {
    try {
        read();
    } catch (const InputError& error) {
        inputs.problems.push_back(error.what());
    } catch (const std::bad_alloc&) {
        throw OutOfMemory("out of memory reading " + file.string());
    }
}

bool isMissing(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::symlink_status(file, error).type() ==
           std::filesystem::file_type::not_found;
}

const StudyConditions* recordedStudy(const std::optional<Machine>& machine) {
    return machine && machine->conditions && machine->conditions->study
               ? &*machine->conditions->study
               : nullptr;
}

// Whether the runs on record show the benchmark measured; without runs, whether
// the recorded study names it; else it cannot tell. The runs come first: a
// study cut short names benchmarks it never came to.
bool mayHaveBeenMeasured(const std::optional<RecordedRuns>& runs,
                         const std::optional<Machine>& machine, const char* benchmark) {
    if (!runs || runs->runs.empty()) {
        const StudyConditions* study = recordedStudy(machine);
        return study == nullptr || std::find(study->benchmarks.begin(), study->benchmarks.end(),
                                             benchmark) != study->benchmarks.end();
    }
    return std::any_of(runs->runs.begin(), runs->runs.end(),
                       [&](const RecordedRun& run) { return run.benchmark == benchmark; });
}

// The names of the kernels of one's own whose files out_<name>.csv lie in
// the directory, in name order. Other programs' files of that shape are not
// the report's to judge: a kernel's file is read only when its runs, or the
// record of the study, name it.
std::vector<std::string> kernelFilesIn(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    std::error_code error;
    const std::filesystem::path where = directory.empty() ? std::filesystem::path(".") : directory;
    for (std::filesystem::directory_iterator entry(where, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string file = entry->path().filename().string();
        if (file.size() <= 8 || file.compare(0, 4, "out_") != 0 ||
            file.compare(file.size() - 4, 4, ".csv") != 0)
            continue;
        const std::string name = file.substr(4, file.size() - 8);
        if (kernelNameProblem(name).empty()) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool namedByTheRun(const std::optional<RecordedRuns>& runs, const std::optional<Machine>& machine,
                   const std::string& name) {
    if (runs && std::any_of(runs->runs.begin(), runs->runs.end(),
                            [&](const RecordedRun& run) { return run.benchmark == name; }))
        return true;
    const StudyConditions* study = recordedStudy(machine);
    return study != nullptr && std::find(study->benchmarks.begin(), study->benchmarks.end(),
                                         name) != study->benchmarks.end();
}

// The blocks of omp-speedup-mpi's runs; a block without ranks is a
// single-process run's record that shares the directory. The summary never
// needed this file: one that cannot be read is said to be, not refused.
void readRankConditions(ReportInputs& inputs, const std::filesystem::path& directory) {
    try {
        const auto blocks = readRunConditionsBlocks(directory / environmentFileName);
        if (!blocks) return;
        for (const auto& block : *blocks)
            if (block.ranks) inputs.rankConditions.push_back(block);
    } catch (const InputError& error) {
        inputs.rankConditionsMissing = error.what();
    } catch (const std::bad_alloc&) {
        throw OutOfMemory("out of memory reading " + (directory / environmentFileName).string());
    }
}

// Whether any rank study is there, read or broken. A file that holds only its
// header, or whose benchmark out_mpi_runs.csv holds no runs of (a later study
// rewrote the runs but measured another benchmark), is named in a note and
// left out, so long as another file holds this study's rows; else each file
// is a problem.
bool readRankStudies(ReportInputs& inputs, const std::filesystem::path& directory) {
    const std::filesystem::path vectorFile = directory / mpiVectorFileFormat.fileName;
    const std::filesystem::path piFile = directory / mpiPiFileFormat.fileName;
    const bool vectorThere = !isMissing(vectorFile);
    const bool piThere = !isMissing(piFile);
    if (!vectorThere && !piThere) return false;
    const std::size_t nbProblems = inputs.problems.size();
    std::vector<RankResults> read;
    // Each file left out: the note beside the others' rows, and the problem
    // when none is left.
    std::vector<std::string> notes;
    std::vector<std::string> leftOut;
    const auto readStudy = [&](const std::filesystem::path& file, auto reader) {
        readOne(inputs, file, [&] {
            try {
                read.push_back(reader(directory));
            } catch (const NoMeasurements& empty) {
                notes.push_back("not measured: " + file.string() +
                                " holds only its header: the study ended before its first row");
                leftOut.push_back(empty.what());
            }
        });
    };
    if (vectorThere) readStudy(vectorFile, readMpiVectorResults);
    if (piThere) readStudy(piFile, readMpiPiResults);
    std::optional<RecordedRankRuns> runs;
    readOne(inputs, directory / mpiRunsFileFormat.fileName,
            [&] { runs = readRankRuns(directory); });
    if (inputs.problems.size() != nbProblems) return true;

    for (RankResults& results : read) {
        if (runs && !holdsRunsOf(*runs, results.name)) {
            const std::string why =
                runs->file.string() + " holds no runs of it, so an earlier study wrote it";
            notes.push_back("set aside: " + results.file.string() + ": " + why);
            leftOut.push_back(results.file.string() + ": not summarised: " + why);
            continue;
        }
        if (runs) attachRankRuns(results, *runs);
        inputs.rankStudies.push_back(std::move(results));
    }
    if (inputs.rankStudies.empty()) {
        inputs.problems.insert(inputs.problems.end(), leftOut.begin(), leftOut.end());
        return true;
    }
    inputs.rankNotes = std::move(notes);
    readRankConditions(inputs, directory);
    return true;
}

}  // namespace

ReportInputs readReportInputs(const std::filesystem::path& directory) {
    ReportInputs inputs;
    const std::filesystem::path vectorFile = directory / vectorFileFormat.fileName;
    const std::filesystem::path piFile = directory / piFileFormat.fileName;
    const bool vectorMissing = isMissing(vectorFile);
    const bool piMissing = isMissing(piFile);
    const std::vector<std::string> kernelNames = kernelFilesIn(directory);
    // omp-speedup-mpi writes none of the single-process files: beside its
    // files alone, their absence is no loss. Its out_environment.txt holds a
    // block per run, which the single-process reading would refuse.
    const bool rankStudy = readRankStudies(inputs, directory);
    const bool runsMissing = isMissing(directory / runsFileFormat.fileName);
    if (rankStudy && vectorMissing && piMissing && runsMissing) return inputs;
    // The limits explain a study's figures and are nothing to summarise alone.
    const std::filesystem::path limitsFile = directory / limitsFileFormat.fileName;
    if (!rankStudy && vectorMissing && piMissing && runsMissing && !isMissing(limitsFile)) {
        inputs.problems.push_back(
            limitsFile.string() + ": the limits are summarised beside a study's results, and " +
            (directory.empty() ? std::string("the current directory") : directory.string()) +
            " holds none: run omp-speedup, omp-speedup-sweep or omp-speedup-mpi there "
            "(they write " +
            vectorFileFormat.fileName + ", " + piFileFormat.fileName + " or " +
            mpiVectorFileFormat.fileName + " and " + mpiPiFileFormat.fileName + ")");
        return inputs;
    }
    // A file that holds only its header is named beside the other's rows, and
    // is a problem only when no file holds a row.
    std::vector<std::string> headerOnly;
    std::vector<std::string> notMeasured;
    const auto readingOf = [&](BenchmarkResults (*reader)(const std::filesystem::path&),
                               const std::filesystem::path& file) {
        return [&, reader, file] {
            try {
                inputs.benchmarks.push_back(reader(directory));
            } catch (const NoMeasurements& empty) {
                headerOnly.push_back(empty.what());
                notMeasured.push_back("not measured: " + file.string() +
                                      " holds only its header: the run ended before its first "
                                      "row");
            }
        };
    };
    const auto readVector = readingOf(readVectorResults, vectorFile);
    const auto readPi = readingOf(readPiResults, piFile);
    if (!vectorMissing) readOne(inputs, vectorFile, readVector);
    if (!piMissing) readOne(inputs, piFile, readPi);
    readOne(inputs, directory / runsFileFormat.fileName,
            [&] { inputs.runs = readTimedRuns(directory); });
    const std::filesystem::path environmentFile = directory / environmentFileName;
    std::string rankEnvironmentNote;
    readOne(inputs, environmentFile, [&] {
        // Beside the single-process files, the rank study's environment is
        // the later run's, and tells nothing of theirs.
        if (rankStudy && holdsSeveralRuns(directory)) {
            inputs.environmentSetAside = std::string(environmentFileName) + " is the rank study's";
            rankEnvironmentNote = "set aside: " + environmentFile.string() +
                                  ": a block per run of the rank study, no record of this run";
            return;
        }
        inputs.recordedMachine = readRecordedMachine(directory);
    });
    readOne(inputs, limitsFile, [&] { inputs.limits = readMeasuredLimits(directory); });
    // A kernel's file stands in for the project's two as the study's results.
    bool kernelsRead = false;
    for (const std::string& name : kernelNames) {
        if (!namedByTheRun(inputs.runs, inputs.recordedMachine, name)) continue;
        const std::filesystem::path file = directory / kernelFileName(name);
        kernelsRead = true;
        readOne(inputs, file, [&] {
            try {
                inputs.benchmarks.push_back(readKernelResults(directory, name));
            } catch (const NoMeasurements& empty) {
                headerOnly.push_back(empty.what());
                notMeasured.push_back("not measured: " + file.string() +
                                      " holds only its header: the run ended before its first "
                                      "row");
            }
        });
    }
    // A study of one benchmark writes that benchmark's file only. A missing
    // file is lost, and an error, when the runs show it was measured, when no
    // runs tell, or when neither file is there.
    const bool bothMissing = vectorMissing && piMissing && !kernelsRead;
    if (vectorMissing &&
        (bothMissing || mayHaveBeenMeasured(inputs.runs, inputs.recordedMachine, "vector")))
        readOne(inputs, vectorFile, readVector);
    if (piMissing &&
        (bothMissing || mayHaveBeenMeasured(inputs.runs, inputs.recordedMachine, "pi")))
        readOne(inputs, piFile, readPi);
    if (!inputs.problems.empty()) return inputs;
    if (inputs.benchmarks.empty() && !headerOnly.empty()) {
        if (inputs.rankStudies.empty()) {
            inputs.problems = headerOnly;
        } else {
            inputs.rankNotes.insert(inputs.rankNotes.end(), notMeasured.begin(), notMeasured.end());
        }
        return inputs;
    }

    const RunMembership membership =
        judgeRunMembership(inputs.benchmarks, inputs.runs, inputs.recordedMachine,
                           rankEnvironmentNote.empty() ? "" : "the rank study's");
    // How many team sizes the run measured: as its record of the study says,
    // or, in older directories, as the file with the most shows.
    const StudyConditions* study =
        membership.keepEnvironment ? recordedStudy(inputs.recordedMachine) : nullptr;
    const std::size_t nbTeams =
        study != nullptr ? studiedTeamSizes(*study).size() : nbTeamSizes(inputs.benchmarks);
    std::vector<BenchmarkResults> kept;
    for (std::size_t i = 0; i < inputs.benchmarks.size(); ++i)
        if (membership.keepBenchmark[i]) kept.push_back(std::move(inputs.benchmarks[i]));
    inputs.benchmarks = std::move(kept);
    if (!membership.keepEnvironment) {
        inputs.recordedMachine.reset();
        inputs.environmentSetAside = std::string(environmentFileName) + " is another run's";
    }
    if (inputs.benchmarks.empty()) {
        for (const auto& [file, why] : membership.setAside)
            inputs.problems.push_back(file + ": not summarised: " + why);
        inputs.problems.insert(inputs.problems.end(), headerOnly.begin(), headerOnly.end());
        return inputs;
    }

    inputs.notes.push_back(membership.runLine);
    inputs.notes.insert(inputs.notes.end(), notMeasured.begin(), notMeasured.end());
    if (!rankEnvironmentNote.empty()) inputs.notes.push_back(rankEnvironmentNote);
    for (const auto& [file, why] : membership.setAside)
        inputs.notes.push_back("set aside: " + file + ": " + why);
    for (auto& results : inputs.benchmarks) {
        if (results.ownKernel && study != nullptr) {
            const auto words = study->kernelSizeWords.find(results.name);
            if (words != study->kernelSizeWords.end())
                results.sizeWords = "size (" + words->second + ")";
            const auto schedule = study->kernelSchedules.find(results.name);
            results.declaresStaticBlocks = schedule != study->kernelSchedules.end() &&
                                           schedule->second == staticBlocksScheduleValue;
            // A command's study measures one program, named after it.
            if (!study->command.empty() && study->benchmarks == std::vector<std::string>{results.name}) {
                results.command = study->command;
                results.title = "command " + results.name;
            }
        }
        if (inputs.runs) {
            readOne(inputs, inputs.runs->file,
                    [&] { attachRuns(results, inputs.runs->runs, inputs.runs->file); });
        }
        const std::string cutShort = cutShortNote(results, nbTeams);
        if (!cutShort.empty()) inputs.notes.push_back(cutShort);
    }
    if (study != nullptr) {
        const std::string unfinished =
            unfinishedStudyNote(*study, inputs.benchmarks,
                                inputs.recordedMachine->environmentFile
                                    ? inputs.recordedMachine->environmentFile->string()
                                    : std::string(environmentFileName));
        if (!unfinished.empty()) inputs.notes.push_back(unfinished);
    }
    return inputs;
}
