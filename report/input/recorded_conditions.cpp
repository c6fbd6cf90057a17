#include "report/input/recorded_conditions.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>

#include "harness/kernel_name.h"
#include "harness/printable_text.h"
#include "harness/value_list.h"
#include "report/input/csv_input.h"
#include "report/input/input_error.h"

namespace {

// The lists as the reader takes them: any list the sweep's command line
// takes, and more, since a file may come from a machine that allowed more.
const ValueListRules sizeListRules{"size", 2147483647, true};
const ValueListRules teamListRules{"team", 2147483647, false};

template <typename Number>
bool readWholeNumber(const std::string& text, Number& number) {
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, number);
    return error == std::errc() && end == last && !text.empty();
}

// What one block's lines are read into, and where each fact was first seen.
class BlockReader {
public:
    explicit BlockReader(const std::string& file) : fileName(file) {}

    void read(const std::string& text, int line) {
        lineNumber = line;
        const auto separator = text.find(": ");
        if (separator == std::string::npos || separator == 0) {
            throw InputError(fileName, line,
                             "expected \"name: value\", found \"" + printableExcerpt(text) + "\"");
        }
        const std::string name = text.substr(0, separator);
        const std::string value = text.substr(separator + 2);
        if (name == ompVariableFact) {
            conditions.ompVariables.push_back(value);
            return;
        }
        if (name == teamLimitFact) {
            conditions.teamLimits.push_back(value);
            return;
        }
        if (name == runIdFact) {
            if (firstLineOf.count(name) > 0)
                throw InputError(fileName, line,
                                 std::string("a second \"") + runIdFact + "\" line");
            if (value.empty())
                throw InputError(fileName, line, "no run identifier after \"run id: \"");
        }
        if (!isKnown(name)) return;
        const auto [first, isFirst] = firstLineOf.emplace(name, line);
        if (!isFirst) {
            fail("a second \"" + name + "\" line (the first is on line " +
                 std::to_string(first->second) + ")");
        }
        readFact(name, value);
    }

    RunConditions finished(int firstLine) {
        if (firstLineOf.count(processorsFact) == 0) {
            throw InputError(fileName, firstLine == 1 ? 0 : firstLine,
                             std::string("no \"") + processorsFact + "\" line" +
                                 (firstLine == 1 ? "" : " in the block that starts here"));
        }
        const char* const studyFacts[] = {benchmarksFact, sizesFact, teamsFact, runsFact};
        if (conditions.study) {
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
    static bool isKnown(const std::string& name) {
        static const char* const names[] = {
            startTimeFact,     runIdFact,         processorsFact,     processorModelFact,
            unknownCachesFact, openmpVersionFact, openmpDateFact,     openmpRuntimeFact,
            bindingFact,       compilerFact,      buildTypeFact,      buildFlagsFact,
            ranksFact,         rankHostsFact,     mpiLibraryFact,     barrierCostFact,
            reduceCostFact,    benchmarksFact,    sizesFact,          teamsFact,
            runsFact,          rankNodesFact,     programVersionFact, precisionFact,
            maxRunsFact,       commandFact,       commandShellFact,   bindingChoiceFact};
        return name.rfind(cacheFactPrefix, 0) == 0 || name.rfind(kernelSizeFactPrefix, 0) == 0 ||
               name.rfind(kernelBuildFactPrefix, 0) == 0 ||
               name.rfind(kernelScheduleFactPrefix, 0) == 0 ||
               std::find(std::begin(names), std::end(names), name) != std::end(names);
    }

    [[noreturn]] void fail(const std::string& problem) const {
        throw InputError(fileName, lineNumber, problem);
    }

    [[noreturn]] void failValue(const std::string& name, const std::string& expected,
                                const std::string& value) const {
        fail(name + ": expected " + expected + ", found \"" + printableExcerpt(value) + "\"");
    }

    int countIn(const std::string& name, const std::string& value, int least) const {
        int count = 0;
        if (!readWholeNumber(value, count) || count < least) {
            failValue(name,
                      least > 0 ? "a whole number of at least " + std::to_string(least)
                                : std::string("a whole number"),
                      value);
        }
        return count;
    }

    RankConditions& ranks() {
        if (!conditions.ranks) conditions.ranks.emplace();
        return *conditions.ranks;
    }

    StudyConditions& study() {
        if (!conditions.study) {
            conditions.study.emplace();
            studyLine = lineNumber;
        }
        return *conditions.study;
    }

    std::vector<CacheLevel>& caches() {
        if (!conditions.caches) conditions.caches.emplace();
        return *conditions.caches;
    }

    void readFact(const std::string& name, const std::string& value) {
        RunConditions& c = conditions;
        if (name == processorsFact) {
            c.nbProcessors = countIn(name, value, 1);
        } else if (name == startTimeFact) {
            c.startTime = value;
        } else if (name == runIdFact) {
            c.runId = value;
        } else if (name == programVersionFact) {
            c.programVersion = value;
        } else if (name == processorModelFact) {
            c.processorModel = value;
        } else if (name == unknownCachesFact) {
            if (value != "unknown") failValue(name, "\"unknown\"", value);
            if (c.caches && !c.caches->empty()) fail("\"cache: unknown\" beside cache lines");
            caches();
        } else if (name.rfind(cacheFactPrefix, 0) == 0) {
            if (firstLineOf.count(unknownCachesFact) > 0)
                fail("a cache line beside \"cache: unknown\"");
            caches().push_back(cacheIn(name, value));
        } else if (name == openmpVersionFact) {
            c.openmpVersion = value;
        } else if (name == openmpDateFact) {
            c.openmpDate = countIn(name, value, 0);
        } else if (name == openmpRuntimeFact) {
            c.openmpRuntime = value;
        } else if (name == bindingFact) {
            c.binding = value;
        } else if (name == bindingChoiceFact) {
            c.bindingChoice = value;
        } else if (name == compilerFact) {
            c.compiler = value;
        } else if (name == buildTypeFact) {
            c.buildType = value;
        } else if (name == buildFlagsFact) {
            c.buildFlags = value;
        } else if (name == ranksFact) {
            ranks().nbRanks = countIn(name, value, 1);
        } else if (name == rankHostsFact) {
            ranks().hosts = value;
        } else if (name == rankNodesFact) {
            ranks().nodes = value;
        } else if (name == mpiLibraryFact) {
            ranks().mpiLibrary = value;
        } else if (name == barrierCostFact) {
            ranks().barrierCost = value;
        } else if (name == reduceCostFact) {
            ranks().reduceCost = value;
        } else {
            readStudyFact(name, value);
        }
    }

    // "cache l2d" and "512 KiB, shared by 0-1", as cacheFact writes them.
    CacheLevel cacheIn(const std::string& name, const std::string& value) const {
        CacheLevel cache;
        if (!readCacheLevelTag(name.substr(std::string(cacheFactPrefix).size()), cache)) {
            fail("\"" + printableExcerpt(name) +
                 "\" names no cache: expected \"cache l<level>\", \"cache l<level>d\" or "
                 "\"cache l<level>i\"");
        }
        const auto comma = value.find(", ");
        const std::string size = value.substr(0, comma);
        const std::string sharing = comma == std::string::npos ? "" : value.substr(comma + 2);
        const std::string kib = " KiB";
        bool valid = comma != std::string::npos;
        if (size != "size unknown") {
            valid = valid && size.size() > kib.size() &&
                    size.compare(size.size() - kib.size(), kib.size(), kib) == 0 &&
                    readWholeNumber(size.substr(0, size.size() - kib.size()), cache.sizeKiB) &&
                    cache.sizeKiB > 0;
        }
        const std::string sharedBy = "shared by ";
        if (sharing == "private") {
            // These are the caches of processor 0: a private one is its own.
            cache.nbSharing = 1;
            cache.sharedBy = "0";
        } else if (sharing.rfind(sharedBy, 0) == 0) {
            cache.sharedBy = sharing.substr(sharedBy.size());
            cache.nbSharing = processorsInList(cache.sharedBy);
            valid = valid && cache.nbSharing > 1;
        } else if (sharing != "sharing unknown") {
            valid = false;
        }
        if (!valid) {
            failValue(name,
                      "\"<size> KiB\" or \"size unknown\", then \", private\", \", shared by "
                      "<processors>\" or \", sharing unknown\"",
                      value);
        }
        return cache;
    }

    void readStudyFact(const std::string& name, const std::string& value) {
        StudyConditions& s = study();
        if (name == benchmarksFact) {
            std::string::size_type begin = 0;
            while (begin <= value.size()) {
                const auto end = std::min(value.find(' ', begin), value.size());
                const std::string benchmark = value.substr(begin, end - begin);
                if ((!isBuiltInKernel(benchmark) && !kernelNameProblem(benchmark).empty()) ||
                    std::find(s.benchmarks.begin(), s.benchmarks.end(), benchmark) !=
                        s.benchmarks.end()) {
                    failValue(name,
                              "\"vector\", \"pi\" or kernel or command names (letters, digits, '-', "
                              "'_'), each once, a blank between",
                              value);
                }
                s.benchmarks.push_back(benchmark);
                begin = end + 1;
            }
        } else if (name == sizesFact || name == teamsFact) {
            const bool sizes = name == sizesFact;
            try {
                expandedValueList(value, sizes ? sizeListRules : teamListRules);
            } catch (const ValueListError& error) {
                fail(name + ": " + error.what());
            }
            (sizes ? s.sizes : s.teams) = value;
        } else if (name == runsFact) {
            s.nbRuns = countIn(name, value, 1);
        } else if (name == precisionFact) {
            s.precision = precisionIn(name, value);
        } else if (name == maxRunsFact) {
            s.maxRuns = countIn(name, value, 1);
        } else if (name == commandFact) {
            s.command = value;
        } else if (name == commandShellFact) {
            if (value != commandShellValue && value != windowsCommandShellValue)
                failValue(name,
                          std::string("\"") + commandShellValue + "\" or \"" +
                              windowsCommandShellValue + "\"",
                          value);
            s.commandShell = true;
        } else if (name.rfind(kernelSizeFactPrefix, 0) == 0) {
            const std::string kernel = name.substr(std::string(kernelSizeFactPrefix).size());
            if (!kernelNameProblem(kernel).empty())
                fail("\"" + printableExcerpt(name) + "\": no kernel can be named \"" +
                     printableExcerpt(kernel) + "\"");
            if (value.empty()) failValue(name, "what the kernel's sizes count", value);
            s.kernelSizeWords[kernel] = value;
        } else if (name.rfind(kernelBuildFactPrefix, 0) == 0) {
            s.kernelBuilds[name.substr(std::string(kernelBuildFactPrefix).size())] = value;
        } else if (name.rfind(kernelScheduleFactPrefix, 0) == 0) {
            const std::string kernel = name.substr(std::string(kernelScheduleFactPrefix).size());
            if (!kernelNameProblem(kernel).empty())
                fail("\"" + printableExcerpt(name) + "\": no kernel can be named \"" +
                     printableExcerpt(kernel) + "\"");
            if (value != staticBlocksScheduleValue && value != otherScheduleValue)
                failValue(name,
                          std::string("\"") + staticBlocksScheduleValue + "\" or \"" +
                              otherScheduleValue + "\"",
                          value);
            s.kernelSchedules[kernel] = value;
        }
    }

    // "+-15%", as the writer writes it: above 0, at most 100.
    double precisionIn(const std::string& name, const std::string& value) const {
        const std::string prefix = "+-";
        double percent = 0;
        const bool framed =
            value.size() > prefix.size() + 1 && value.rfind(prefix, 0) == 0 && value.back() == '%';
        const std::string number =
            framed ? value.substr(prefix.size(), value.size() - prefix.size() - 1) : "";
        const char* last = number.data() + number.size();
        const auto [end, error] = std::from_chars(number.data(), last, percent);
        if (!framed || error != std::errc() || end != last || !(percent > 0) || percent > 100)
            failValue(name, "\"+-<percent>%\", above 0 and at most 100", value);
        return percent / 100;
    }

    std::string fileName;
    int lineNumber = 0;
    int studyLine = 0;
    std::map<std::string, int> firstLineOf;
    RunConditions conditions;
};

}  // namespace

RunConditions runConditionsIn(const std::vector<std::string>& lines, const std::string& fileName,
                              int firstLine) {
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

std::optional<std::vector<RunConditions>> readRunConditionsBlocks(
    const std::filesystem::path& file) {
    const std::optional<std::vector<std::string>> lines = inputFileLinesIfAny(file);
    if (!lines) return std::nullopt;
    std::vector<RunConditions> blocks;
    std::size_t begin = 0;
    while (begin <= lines->size()) {
        const auto blank = std::find(lines->begin() + static_cast<std::ptrdiff_t>(begin),
                                     lines->end(), std::string());
        const auto end = static_cast<std::size_t>(blank - lines->begin());
        const std::vector<std::string> block(lines->begin() + static_cast<std::ptrdiff_t>(begin),
                                             blank);
        blocks.push_back(runConditionsIn(block, file.string(), static_cast<int>(begin) + 1));
        begin = end + 1;
    }
    return blocks;
}

std::vector<int> studiedSizes(const StudyConditions& study) {
    return expandedValueList(study.sizes, sizeListRules);
}

std::vector<int> studiedTeamSizes(const StudyConditions& study) {
    return expandedValueList(study.teams, teamListRules);
}

std::vector<CacheLevel> Machine::sizedCaches() const {
    std::vector<CacheLevel> sized;
    if (conditions && conditions->caches) {
        for (const CacheLevel& cache : *conditions->caches)
            if (cache.sizeKiB > 0) sized.push_back(cache);
    }
    return sized;
}

std::optional<Machine> readRecordedMachine(const std::filesystem::path& directory) {
    const std::filesystem::path file = directory / environmentFileName;
    std::optional<RunConditions> conditions = readRunConditions(file);
    if (!conditions) return std::nullopt;

    Machine machine;
    machine.environmentFile = file;
    machine.nbProcessors = conditions->nbProcessors;
    if (!conditions->runId.empty()) machine.runId = conditions->runId;
    if (!conditions->binding.empty()) machine.binding = oneLineText(conditions->binding);
    if (!conditions->processorModel.empty()) {
        machine.details.push_back(
            oneLineText(std::string(processorModelFact) + ": " + conditions->processorModel));
    }
    if (conditions->caches) {
        if (conditions->caches->empty())
            machine.details.push_back(std::string(unknownCachesFact) + ": unknown");
        for (const CacheLevel& cache : *conditions->caches) {
            const EnvironmentFact fact = cacheFact(cache);
            machine.details.push_back(fact.name + ": " + fact.value);
        }
    }
    machine.conditions = std::move(conditions);
    return machine;
}

bool holdsSeveralRuns(const std::filesystem::path& directory) {
    const std::optional<std::vector<std::string>> found =
        inputFileLinesIfAny(directory / environmentFileName);
    return found && std::find(found->begin(), found->end(), "") != found->end();
}
