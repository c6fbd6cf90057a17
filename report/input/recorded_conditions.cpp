/*
 * Turns the "name: value" lines of an environment file into checked RunConditions, and those into
 * the Machine the report shows. Each line goes through BlockReader::read, which finds the field of
 * that name and lets it store the value; finished then checks what can only be known once the
 * whole block is in. A file is read either as one block or cut at its empty lines into several,
 * and both ways end in runConditionsIn. Problems are thrown as InputError with the line counted in
 * the whole file, not in the block.
 */
#include "report/input/recorded_conditions.h"

#include <algorithm>
#include <map>
#include <utility>

#include "harness/printable_text.h"
#include "harness/value_list.h"
#include "report/input/csv_input.h"
#include "report/input/input_error.h"

namespace {

// What one block's lines are read into, and where each fact was first seen.
class BlockReader {
public:
    explicit BlockReader(const std::string& file) : fileName(file) {}

    // The field's own reader stores the value in `conditions` and returns what is wrong with it as
    // text, empty when it was taken.
    void read(const std::string& text, int line) {
        // The first ": " separates, so a value may hold another: "run id: a: b" gives the name
        // "run id" and the value "a: b". A colon without the space after it does not count, and a
        // separator at 0 would leave an empty name.
        const auto separator = text.find(": ");
        if (separator == std::string::npos || separator == 0) {
            throw InputError(fileName, line,
                             "expected \"name: value\", found \"" + printableExcerpt(text) + "\"");
        }
        const std::string name = text.substr(0, separator);
        const std::string value = text.substr(separator + 2);
        const ConditionField* field = conditionFieldNamed(name);
        if (field == nullptr) return;
        if (!field->repeats) {
            // emplace leaves an existing entry alone, so on a second line `first` still holds
            // where the fact was first given, which the message then quotes.
            const auto [first, isFirst] = firstLineOf.emplace(name, line);
            if (!isFirst) {
                throw InputError(fileName, line,
                                 "a second \"" + name + "\" line" +
                                     (name == runIdFact ? std::string()
                                                        : " (the first is on line " +
                                                              std::to_string(first->second) + ")"));
            }
        }
        // The study comes into being with whichever of its lines is read first. Comparing before
        // and after the read catches that line, which finished reports when another study line is
        // missing.
        const bool studyBefore = conditions.study.has_value();
        const std::string problem = field->read(*field, conditions, name, value, printableExcerpt);
        if (!problem.empty()) throw InputError(fileName, line, problem);
        if (!studyBefore && conditions.study) studyLine = line;
    }

    RunConditions finished(int firstLine) {
        if (firstLineOf.count(processorsFact) == 0) {
            throw InputError(fileName, firstLine == 1 ? 0 : firstLine,
                             std::string("no \"") + processorsFact + "\" line" +
                                 (firstLine == 1 ? "" : " in the block that starts here"));
        }
        const char* const studyFacts[] = {benchmarksFact, sizesFact, teamsFact, runsFact};
        if (conditions.study) {
            // Each count is 0 or 1, so they differ exactly when one of the two lines stands alone;
            // the error points at the one that is there.
            if (firstLineOf.count(precisionFact) != firstLineOf.count(maxRunsFact)) {
                const bool precisionGiven = firstLineOf.count(precisionFact) > 0;
                throw InputError(
                    fileName, firstLineOf.at(precisionGiven ? precisionFact : maxRunsFact),
                    std::string("a \"") + (precisionGiven ? precisionFact : maxRunsFact) +
                        "\" line without its \"" + (precisionGiven ? maxRunsFact : precisionFact) +
                        "\" line");
            }
            for (const char* fact : studyFacts) {
                if (firstLineOf.count(fact) == 0) {
                    throw InputError(fileName, studyLine,
                                     std::string("a study without its \"") + fact + "\" line");
                }
            }
        }
        return conditions;
    }

private:
    std::string fileName;
    int studyLine = 0;
    std::map<std::string, int> firstLineOf;
    RunConditions conditions;
};

}  // namespace

RunConditions runConditionsIn(const std::vector<std::string>& lines, const std::string& fileName,
                              int firstLine) {
    // A reader serves one block only, since its record of facts already seen would refuse the same
    // facts in the next.
    BlockReader reader(fileName);
    for (std::size_t i = 0; i < lines.size(); ++i)
        reader.read(lines[i], firstLine + static_cast<int>(i));
    return reader.finished(firstLine);
}

std::optional<RunConditions> readRunConditions(const std::filesystem::path& file) {
    const std::optional<std::vector<std::string>> lines = inputFileLinesIfAny(file);
    if (!lines) return std::nullopt;
    return runConditionsIn(*lines, file.string());
}

std::vector<RunConditions> runConditionsBlocksIn(const std::vector<std::string>& lines,
                                                 const std::string& fileName) {
    std::vector<RunConditions> blocks;
    std::size_t begin = 0;
    while (begin <= lines.size()) {
        const auto blank = std::find(lines.begin() + static_cast<std::ptrdiff_t>(begin),
                                     lines.end(), std::string());
        const auto end = static_cast<std::size_t>(blank - lines.begin());
        const std::vector<std::string> block(lines.begin() + static_cast<std::ptrdiff_t>(begin),
                                             blank);
        // `begin` counts from 0 and file lines from 1.
        blocks.push_back(runConditionsIn(block, fileName, static_cast<int>(begin) + 1));
        begin = end + 1;
    }
    return blocks;
}

std::optional<std::vector<RunConditions>> readRunConditionsBlocks(
    const std::filesystem::path& file) {
    const std::optional<std::vector<std::string>> lines = inputFileLinesIfAny(file);
    if (!lines) return std::nullopt;
    return runConditionsBlocksIn(*lines, file.string());
}

std::vector<int> studiedSizes(const StudyConditions& study) {
    return expandedValueList(study.sizes, recordedSizeListRules);
}

std::vector<int> studiedTeamSizes(const StudyConditions& study) {
    return expandedValueList(study.teams, recordedTeamListRules);
}

// Empty as well when there is no record or it says nothing of caches.
std::vector<CacheLevel> Machine::sizedCaches() const {
    std::vector<CacheLevel> sized;
    if (conditions && conditions->caches) {
        for (const CacheLevel& cache : *conditions->caches)
            if (cache.sizeKiB > 0) sized.push_back(cache);
    }
    return sized;
}

// The whole file is taken as one block, so an empty line in it throws; holdsSeveralRuns tells such
// a file beforehand.
std::optional<Machine> readRecordedMachine(const std::filesystem::path& directory) {
    const std::filesystem::path file = directory / environmentFileName;
    std::optional<RunConditions> conditions = readRunConditions(file);
    if (!conditions) return std::nullopt;
    return recordedMachineOf(std::move(*conditions), file);
}

Machine recordedMachineOf(RunConditions recorded, const std::filesystem::path& file) {
    // Held as an optional from the start so that it can be moved whole into the machine at the
    // end.
    std::optional<RunConditions> conditions = std::move(recorded);
    Machine machine;
    machine.environmentFile = file;
    machine.nbProcessors = conditions->nbProcessors;
    // An empty text means the fact was not recorded. Leaving the binding unset then keeps both
    // bound() and unbound() false.
    if (!conditions->runId.empty()) machine.runId = conditions->runId;
    if (!conditions->binding.empty()) machine.binding = oneLineText(conditions->binding);
    if (!conditions->processorModel.empty()) {
        machine.details.push_back(
            oneLineText(std::string(processorModelFact) + ": " + conditions->processorModel));
    }
    // Three cases: no value adds no line, an empty list adds one line saying unknown, and
    // otherwise each cache gets its own line.
    if (conditions->caches) {
        if (conditions->caches->empty())
            machine.details.push_back(std::string(unknownCachesFact) + ": unknown");
        for (const CacheLevel& cache : *conditions->caches) {
            const EnvironmentFact fact = cacheFact(cache);
            machine.details.push_back(fact.name + ": " + fact.value);
        }
    }
    // Must stay last: the record is moved from here, and the lines above still read it.
    machine.conditions = std::move(conditions);
    return machine;
}

// One empty line anywhere is enough; a missing file gives false.
bool holdsSeveralRuns(const std::filesystem::path& directory) {
    const std::optional<std::vector<std::string>> found =
        inputFileLinesIfAny(directory / environmentFileName);
    return found && std::find(found->begin(), found->end(), "") != found->end();
}
