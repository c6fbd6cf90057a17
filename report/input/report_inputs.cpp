#include "report/input/report_inputs.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "harness/result_formats.h"
#include "harness/run_conditions.h"
#include "report/input/input_error.h"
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

// Whether any rank study is there, read or broken.
bool readRankStudies(ReportInputs& inputs, const std::filesystem::path& directory) {
    const std::filesystem::path vectorFile = directory / mpiVectorFileFormat.fileName;
    const std::filesystem::path piFile = directory / mpiPiFileFormat.fileName;
    if (!isMissing(vectorFile)) {
        readOne(inputs, vectorFile,
                [&] { inputs.rankStudies.push_back(readMpiVectorResults(directory)); });
    }
    if (!isMissing(piFile)) {
        readOne(inputs, piFile, [&] { inputs.rankStudies.push_back(readMpiPiResults(directory)); });
    }
    if (!inputs.rankStudies.empty()) readRankConditions(inputs, directory);
    return !isMissing(vectorFile) || !isMissing(piFile);
}

}  // namespace

ReportInputs readReportInputs(const std::filesystem::path& directory) {
    ReportInputs inputs;
    const std::filesystem::path vectorFile = directory / vectorFileFormat.fileName;
    const std::filesystem::path piFile = directory / piFileFormat.fileName;
    const bool vectorMissing = isMissing(vectorFile);
    const bool piMissing = isMissing(piFile);
    // omp-speedup-mpi writes none of the single-process files: beside its
    // files alone, their absence is no loss. Its out_environment.txt holds a
    // block per run, which the single-process reading would refuse.
    const bool rankStudy = readRankStudies(inputs, directory);
    if (rankStudy && vectorMissing && piMissing && isMissing(directory / runsFileFormat.fileName))
        return inputs;
    const auto readVector = [&] { inputs.benchmarks.push_back(readVectorResults(directory)); };
    const auto readPi = [&] { inputs.benchmarks.push_back(readPiResults(directory)); };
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
    readOne(inputs, directory / limitsFileFormat.fileName,
            [&] { inputs.limits = readMeasuredLimits(directory); });
    // A study of one benchmark writes that benchmark's file only. A missing
    // file is lost, and an error, when the runs show it was measured, when no
    // runs tell, or when neither file is there.
    const bool bothMissing = vectorMissing && piMissing;
    if (vectorMissing &&
        (bothMissing || mayHaveBeenMeasured(inputs.runs, inputs.recordedMachine, "vector")))
        readOne(inputs, vectorFile, readVector);
    if (piMissing &&
        (bothMissing || mayHaveBeenMeasured(inputs.runs, inputs.recordedMachine, "pi")))
        readOne(inputs, piFile, readPi);
    if (!inputs.problems.empty()) return inputs;

    const RunMembership membership =
        judgeRunMembership(inputs.benchmarks, inputs.runs, inputs.recordedMachine);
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
        return inputs;
    }

    inputs.notes.push_back(membership.runLine);
    if (!rankEnvironmentNote.empty()) inputs.notes.push_back(rankEnvironmentNote);
    for (const auto& [file, why] : membership.setAside)
        inputs.notes.push_back("set aside: " + file + ": " + why);
    for (auto& results : inputs.benchmarks) {
        if (inputs.runs) {
            readOne(inputs, inputs.runs->file,
                    [&] { attachRuns(results, inputs.runs->runs, inputs.runs->file); });
        }
        const std::string cutShort = cutShortNote(results, nbTeams);
        if (!cutShort.empty()) inputs.notes.push_back(cutShort);
    }
    return inputs;
}
