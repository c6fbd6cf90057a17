#include "report/input/report_inputs.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "harness/kernel_name.h"
#include "harness/result_formats.h"
#include "harness/run_conditions.h"
#include "report/input/csv_input.h"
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

// Files that hold only their header: the readers' errors, and the notes that
// name them beside other files' rows. Which of the two the user sees is known
// only once every file is read.
struct HeaderOnly {
    std::vector<std::string> errors;
    std::vector<std::string> notes;
};

// Reads a file of results as readOne does, keeping a file that holds only its
// header aside in `headerOnly`; `writer` is what ended before the first row.
template <typename Read>
void readResults(ReportInputs& inputs, const std::filesystem::path& file, const char* writer,
                 HeaderOnly& headerOnly, Read read) {
    readOne(inputs, file, [&] {
        try {
            read();
        } catch (const NoMeasurements& empty) {
            headerOnly.errors.push_back(empty.what());
            headerOnly.notes.push_back("not measured: " + file.string() +
                                       " holds only its header: the " + writer +
                                       " ended before its first row");
        }
    });
}

// out_environment.txt, read once: the rank study reads its blocks, a
// single-process run its one block.
struct EnvironmentRecord {
    std::filesystem::path file;
    std::optional<std::vector<std::string>> lines;  // nothing when there is no file
    std::string unreadable;                         // why, when it cannot be read

    // A rank study's, which adds a block per run, never the record of one run.
    bool severalRuns() const {
        return lines && std::find(lines->begin(), lines->end(), std::string()) != lines->end();
    }
};

EnvironmentRecord readEnvironment(const std::filesystem::path& directory) {
    EnvironmentRecord record;
    record.file = directory / environmentFileName;
    try {
        record.lines = inputFileLinesIfAny(record.file);
    } catch (const InputError& error) {
        record.unreadable = error.what();
    } catch (const std::bad_alloc&) {
        throw OutOfMemory("out of memory reading " + record.file.string());
    }
    return record;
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

bool names(const RecordedRuns* runs, const std::string& benchmark) {
    return runs != nullptr && std::any_of(runs->runs.begin(), runs->runs.end(),
                               [&](const RecordedRun& run) { return run.benchmark == benchmark; });
}

bool names(const StudyConditions* study, const std::string& benchmark) {
    return study != nullptr && std::find(study->benchmarks.begin(), study->benchmarks.end(),
                                         benchmark) != study->benchmarks.end();
}

// The blocks of omp-speedup-mpi's runs; a block without ranks is a
// single-process run's record that shares the directory. The summary never
// needed this file: one that cannot be read is said to be, not refused.
void readRankConditions(ReportInputs& inputs, const EnvironmentRecord& environment) {
    if (!environment.unreadable.empty()) {
        inputs.rankConditionsMissing = environment.unreadable;
        return;
    }
    if (!environment.lines) return;
    try {
        for (auto& block : runConditionsBlocksIn(*environment.lines, environment.file.string()))
            if (block.ranks) inputs.rankConditions.push_back(std::move(block));
    } catch (const InputError& error) {
        inputs.rankConditionsMissing = error.what();
    } catch (const std::bad_alloc&) {
        throw OutOfMemory("out of memory reading " + environment.file.string());
    }
}

// Whether any rank study is there, read or broken. A file that holds only its
// header, or whose benchmark out_mpi_runs.csv holds no runs of (a later study
// rewrote the runs but measured another benchmark), is named in a note and
// left out, so long as another file holds this study's rows; else each file
// is a problem.
bool readRankStudies(ReportInputs& inputs, const std::filesystem::path& directory,
                     const EnvironmentRecord& environment) {
    const std::filesystem::path vectorFile = directory / mpiVectorFileFormat.fileName;
    const std::filesystem::path piFile = directory / mpiPiFileFormat.fileName;
    const bool vectorThere = !isMissing(vectorFile);
    const bool piThere = !isMissing(piFile);
    if (!vectorThere && !piThere) return false;
    const std::size_t nbProblems = inputs.problems.size();
    std::vector<RankResults> read;
    HeaderOnly headerOnly;
    const auto readStudy = [&](const std::filesystem::path& file, auto reader) {
        readResults(inputs, file, "study", headerOnly,
                    [&] { read.push_back(reader(directory)); });
    };
    if (vectorThere) readStudy(vectorFile, readMpiVectorResults);
    if (piThere) readStudy(piFile, readMpiPiResults);
    // Each file left out: the note beside the others' rows, and the problem
    // when none is left.
    std::vector<std::string> notes = std::move(headerOnly.notes);
    std::vector<std::string> leftOut = std::move(headerOnly.errors);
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
    readRankConditions(inputs, environment);
    return true;
}

// What is in a directory, before its results are read.
struct Found {
    bool vector = false;
    bool pi = false;
    bool runs = false;
    bool limits = false;
    bool rankStudy = false;              // omp-speedup-mpi's results, read or broken
    std::vector<std::string> kernels;    // files out_<name>.csv of a kernel's shape
    const RecordedRuns* recordedRuns = nullptr;
    const StudyConditions* study = nullptr;  // as out_environment.txt records it
};

// What the report reads of a directory, decided here alone. Each kind of study
// writes its own files beside out_environment.txt:
//
//   kind                         expects                   may lack
//   omp-speedup, -sweep          out_vector.csv,           a benchmark the runs, or else
//                                out_pi.csv                the recorded study, leave out
//   a command's study,           out_<name>.csv of each    out_vector.csv, out_pi.csv
//   a kernel's sweep             name the runs or study    unless they name them too
//   omp-speedup-mpi              out_mpi_vector.csv or     every single-process file
//                                out_mpi_pi.csv
//   out_limits.csv alone         a study beside it         -
//
// Any of them may lack out_runs.csv, out_environment.txt and out_limits.csv,
// which older runs did not write. Must not mix: rows of another run (judged by
// run membership), a rank study's results whose benchmark out_mpi_runs.csv
// holds no runs of, and a rank study's out_environment.txt, a block per run,
// taken for a single-process run's record.
struct StudyPlan {
    // Nothing but omp-speedup-mpi's results: the single-process files are
    // no loss.
    bool ranksAlone = false;
    // The limits explain a study's figures and are nothing to summarise alone.
    bool limitsAlone = false;
    // A block per run of the rank study lies beside single-process files.
    bool environmentIsTheRankStudys = false;
    std::vector<std::string> kernels;  // whose files are read
    // A missing file of the project's two is lost, and an error.
    bool vectorExpected = false;
    bool piExpected = false;
};

StudyPlan planFor(const Found& found, const EnvironmentRecord& environment) {
    StudyPlan plan;
    const bool singleProcessFiles = found.vector || found.pi || found.runs;
    plan.ranksAlone = found.rankStudy && !singleProcessFiles;
    plan.limitsAlone = !found.rankStudy && !singleProcessFiles && found.limits;
    plan.environmentIsTheRankStudys = found.rankStudy && environment.severalRuns();
    // Other programs' files of a kernel's shape are not the report's to judge.
    for (const std::string& name : found.kernels)
        if (names(found.recordedRuns, name) || names(found.study, name))
            plan.kernels.push_back(name);
    // A study of one benchmark writes that benchmark's file only. The runs
    // tell first: a study cut short names benchmarks it never came to.
    const auto mayHaveBeenMeasured = [&](const char* benchmark) {
        if (found.recordedRuns == nullptr || found.recordedRuns->runs.empty())
            return found.study == nullptr || names(found.study, benchmark);
        return names(found.recordedRuns, benchmark);
    };
    const bool nothingElse = !found.vector && !found.pi && plan.kernels.empty();
    plan.vectorExpected = nothingElse || mayHaveBeenMeasured("vector");
    plan.piExpected = nothingElse || mayHaveBeenMeasured("pi");
    return plan;
}

// Reads as readOne does, keeping the problem for later so that problems are
// listed in one order however the reading goes: the single-process results,
// their runs, the environment, the limits, the kernels, the missing files.
template <typename Read>
std::string problemReading(const std::filesystem::path& file, Read read) {
    try {
        read();
    } catch (const InputError& error) {
        return error.what();
    } catch (const std::bad_alloc&) {
        throw OutOfMemory("out of memory reading " + file.string());
    }
    return {};
}

}  // namespace

ReportInputs readReportInputs(const std::filesystem::path& directory) {
    ReportInputs inputs;
    const std::filesystem::path vectorFile = directory / vectorFileFormat.fileName;
    const std::filesystem::path piFile = directory / piFileFormat.fileName;
    const std::filesystem::path runsFile = directory / runsFileFormat.fileName;
    const std::filesystem::path limitsFile = directory / limitsFileFormat.fileName;
    const EnvironmentRecord environment = readEnvironment(directory);
    Found found;
    found.vector = !isMissing(vectorFile);
    found.pi = !isMissing(piFile);
    found.runs = !isMissing(runsFile);
    found.limits = !isMissing(limitsFile);
    found.kernels = kernelFilesIn(directory);
    found.rankStudy = readRankStudies(inputs, directory, environment);

    const std::string runsProblem =
        problemReading(runsFile, [&] { inputs.runs = readTimedRuns(directory); });
    std::string environmentProblem = environment.unreadable;
    std::string rankEnvironmentNote;
    if (environmentProblem.empty() && environment.lines &&
        !(found.rankStudy && environment.severalRuns())) {
        environmentProblem = problemReading(environment.file, [&] {
            inputs.recordedMachine = recordedMachineOf(
                runConditionsIn(*environment.lines, environment.file.string()), environment.file);
        });
    }
    found.recordedRuns = inputs.runs ? &*inputs.runs : nullptr;
    found.study = recordedStudy(inputs.recordedMachine);
    const StudyPlan plan = planFor(found, environment);
    if (plan.ranksAlone || plan.limitsAlone) {
        // Nothing of a single-process run is there to be described.
        inputs.recordedMachine.reset();
        inputs.runs.reset();
    }
    if (plan.ranksAlone) return inputs;
    if (plan.limitsAlone) {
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
    HeaderOnly headerOnly;
    const auto readBenchmark = [&](BenchmarkResults (*reader)(const std::filesystem::path&),
                                   const std::filesystem::path& file) {
        readResults(inputs, file, "run", headerOnly,
                    [&] { inputs.benchmarks.push_back(reader(directory)); });
    };
    if (found.vector) readBenchmark(readVectorResults, vectorFile);
    if (found.pi) readBenchmark(readPiResults, piFile);
    if (!runsProblem.empty()) inputs.problems.push_back(runsProblem);
    if (!environmentProblem.empty()) {
        inputs.problems.push_back(environmentProblem);
    } else if (plan.environmentIsTheRankStudys) {
        // Beside the single-process files, the rank study's environment is
        // the later run's, and tells nothing of theirs.
        inputs.environmentSetAside = std::string(environmentFileName) + " is the rank study's";
        rankEnvironmentNote = "set aside: " + environment.file.string() +
                              ": a block per run of the rank study, no record of this run";
    }
    readOne(inputs, limitsFile, [&] { inputs.limits = readMeasuredLimits(directory); });
    // A kernel's file stands in for the project's two as the study's results.
    for (const std::string& name : plan.kernels) {
        readResults(inputs, directory / kernelFileName(name), "run", headerOnly,
                    [&] { inputs.benchmarks.push_back(readKernelResults(directory, name)); });
    }
    if (!found.vector && plan.vectorExpected) readBenchmark(readVectorResults, vectorFile);
    if (!found.pi && plan.piExpected) readBenchmark(readPiResults, piFile);
    if (!inputs.problems.empty()) return inputs;
    if (inputs.benchmarks.empty() && !headerOnly.errors.empty()) {
        if (inputs.rankStudies.empty()) {
            inputs.problems = headerOnly.errors;
        } else {
            inputs.rankNotes.insert(inputs.rankNotes.end(), headerOnly.notes.begin(),
                                    headerOnly.notes.end());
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
        inputs.problems.insert(inputs.problems.end(), headerOnly.errors.begin(),
                               headerOnly.errors.end());
        return inputs;
    }

    inputs.notes.push_back(membership.runLine);
    inputs.notes.insert(inputs.notes.end(), headerOnly.notes.begin(), headerOnly.notes.end());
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
