#include "harness/run_conditions.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <tuple>
#include <utility>

#include "harness/command_process.h"
#include "harness/line_writer.h"
#include "harness/output_error.h"
#include "harness/text_format.h"

namespace {

// A colon in a name would end it early when the line is read back.
std::string oneLineName(std::string name) {
    name = oneLineText(std::move(name));
    for (char& c : name)
        if (c == ':') c = '?';
    return name;
}

}  // namespace

EnvironmentFact::EnvironmentFact(const std::string& name, const std::string& value)
    : name(oneLineName(name)), value(oneLineText(value)) {}

void writeEnvironmentFile(const char* fileName, const std::vector<EnvironmentFact>& facts) {
    LineWriter fp(fileName, "w");
    for (const EnvironmentFact& fact : facts)
        fp.print("%s: %s\n", fact.name.c_str(), fact.value.c_str());
    fp.close();
}

void appendEnvironmentBlock(const char* fileName, const std::vector<EnvironmentFact>& facts) {
    LineWriter fp(fileName, "a");
    fp.print("\n");
    for (const EnvironmentFact& fact : facts)
        fp.print("%s: %s\n", fact.name.c_str(), fact.value.c_str());
    fp.close();
}

void checkConditionsAreOfKind(const char* fileName, bool rankStudy) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(fileName, error);
    if (status.type() == std::filesystem::file_type::not_found) return;
    // A link to a device (/dev/null, /dev/full) or a pipe records nothing, and
    // reading it might never end.
    // One that cannot be read is judged by the checks of the file to write.
    if (error || !std::filesystem::is_regular_file(status)) return;
    std::ifstream file(fileName, std::ios::binary);
    if (!file) return;
    const std::string ranksLine = std::string(ranksFact) + ":";
    bool anyLine = false;
    bool ranksRecorded = false;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line == "\r") continue;
        anyLine = true;
        if (line.rfind(ranksLine, 0) == 0) ranksRecorded = true;
    }
    if (file.bad()) throw OutputError(std::string("cannot read ") + fileName);
    if (!anyLine || ranksRecorded == rankStudy) return;
    throw OutputError(std::string(fileName) + " records the conditions of " +
                      (ranksRecorded ? "a rank study" : "a single-process study") +
                      ", whose rows this " + (rankStudy ? "rank study" : "single-process study") +
                      " would leave without them: run it in another directory");
}

bool operator==(const StudyConditions& a, const StudyConditions& b) {
    return std::tie(a.benchmarks, a.sizes, a.teams, a.nbRuns, a.precision, a.maxRuns, a.command,
                    a.commandShell, a.kernelSizeWords, a.kernelBuilds, a.kernelSchedules) ==
           std::tie(b.benchmarks, b.sizes, b.teams, b.nbRuns, b.precision, b.maxRuns, b.command,
                    b.commandShell, b.kernelSizeWords, b.kernelBuilds, b.kernelSchedules);
}

bool operator==(const RankConditions& a, const RankConditions& b) {
    return std::tie(a.nbRanks, a.hosts, a.nodes, a.mpiLibrary, a.barrierCost, a.reduceCost) ==
           std::tie(b.nbRanks, b.hosts, b.nodes, b.mpiLibrary, b.barrierCost, b.reduceCost);
}

bool operator==(const RunConditions& a, const RunConditions& b) {
    return std::tie(a.startTime, a.runId, a.programVersion, a.nbProcessors, a.processorModel,
                    a.caches, a.openmpVersion, a.openmpDate, a.openmpRuntime, a.ompVariables,
                    a.binding, a.bindingChoice, a.teamLimits, a.compiler, a.buildType, a.buildFlags, a.ranks, a.study) ==
           std::tie(b.startTime, b.runId, b.programVersion, b.nbProcessors, b.processorModel,
                    b.caches, b.openmpVersion, b.openmpDate, b.openmpRuntime, b.ompVariables,
                    b.binding, b.bindingChoice, b.teamLimits, b.compiler, b.buildType, b.buildFlags, b.ranks, b.study);
}

EnvironmentFact cacheFact(const CacheLevel& cache) {
    std::string value =
        cache.sizeKiB > 0 ? std::to_string(cache.sizeKiB) + " KiB" : std::string("size unknown");
    if (cache.nbSharing == 1) {
        value += ", private";
    } else if (cache.nbSharing > 1) {
        value += ", shared by " + cache.sharedBy;
    } else {
        value += ", sharing unknown";
    }
    return EnvironmentFact(cacheFactPrefix + cacheLevelTag(cache), value);
}

std::vector<EnvironmentFact> conditionFacts(const RunConditions& conditions) {
    std::vector<EnvironmentFact> facts;
    facts.emplace_back(startTimeFact, conditions.startTime);
    facts.emplace_back(runIdFact, conditions.runId);
    if (!conditions.programVersion.empty())
        facts.emplace_back(programVersionFact, conditions.programVersion);
    facts.emplace_back(processorsFact, std::to_string(conditions.nbProcessors));
    facts.emplace_back(processorModelFact, conditions.processorModel);
    if (conditions.caches) {
        if (conditions.caches->empty()) facts.emplace_back(unknownCachesFact, "unknown");
        for (const CacheLevel& cache : *conditions.caches) facts.push_back(cacheFact(cache));
    }
    facts.emplace_back(openmpVersionFact, conditions.openmpVersion);
    facts.emplace_back(openmpDateFact, std::to_string(conditions.openmpDate));
    facts.emplace_back(openmpRuntimeFact, conditions.openmpRuntime);
    for (const std::string& variable : conditions.ompVariables)
        facts.emplace_back(ompVariableFact, variable);
    facts.emplace_back(bindingFact, conditions.binding);
    if (!conditions.bindingChoice.empty())
        facts.emplace_back(bindingChoiceFact, conditions.bindingChoice);
    for (const std::string& limit : conditions.teamLimits) facts.emplace_back(teamLimitFact, limit);
    facts.emplace_back(compilerFact, conditions.compiler);
    facts.emplace_back(buildTypeFact, conditions.buildType);
    facts.emplace_back(buildFlagsFact, conditions.buildFlags);
    if (conditions.ranks) {
        const RankConditions& ranks = *conditions.ranks;
        facts.emplace_back(ranksFact, std::to_string(ranks.nbRanks));
        facts.emplace_back(rankHostsFact, ranks.hosts);
        if (!ranks.nodes.empty()) facts.emplace_back(rankNodesFact, ranks.nodes);
        facts.emplace_back(mpiLibraryFact, ranks.mpiLibrary);
        facts.emplace_back(barrierCostFact, ranks.barrierCost);
        facts.emplace_back(reduceCostFact, ranks.reduceCost);
    }
    if (conditions.study) {
        const StudyConditions& study = *conditions.study;
        std::string benchmarks;
        for (const std::string& name : study.benchmarks)
            benchmarks += (benchmarks.empty() ? "" : " ") + name;
        facts.emplace_back(benchmarksFact, benchmarks);
        facts.emplace_back(sizesFact, study.sizes);
        facts.emplace_back(teamsFact, study.teams);
        facts.emplace_back(runsFact, std::to_string(study.nbRuns));
        if (study.precision > 0) {
            facts.emplace_back(precisionFact, printed("+-%.15g%%", 100 * study.precision));
            facts.emplace_back(maxRunsFact, std::to_string(study.maxRuns));
        }
        if (!study.command.empty()) {
            facts.emplace_back(commandFact, study.command);
            if (study.commandShell) facts.emplace_back(commandShellFact, commandShell());
        }
        for (const auto& [kernel, words] : study.kernelSizeWords)
            facts.emplace_back(kernelSizeFactPrefix + kernel, words);
        for (const auto& [kernel, build] : study.kernelBuilds)
            facts.emplace_back(kernelBuildFactPrefix + kernel, build);
        for (const auto& [kernel, schedule] : study.kernelSchedules)
            facts.emplace_back(kernelScheduleFactPrefix + kernel, schedule);
    }
    return facts;
}

void writeRunConditionsFile(const char* fileName, const RunConditions& conditions) {
    writeEnvironmentFile(fileName, conditionFacts(conditions));
}

void appendRunConditionsBlock(const char* fileName, const RunConditions& conditions) {
    appendEnvironmentBlock(fileName, conditionFacts(conditions));
}
