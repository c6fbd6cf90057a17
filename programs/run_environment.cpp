#include "programs/run_environment.h"

#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "harness/platform_info.h"
#include "harness/process_cpu_time.h"
#include "harness/run_identity.h"
#include "programs/build_info.h"

namespace {

constexpr const char* startTimeFact = "start time";
constexpr const char* processorsFact = "processors available";
constexpr const char* openmpVersionFact = "openmp version";
constexpr const char* openmpDateFact = "openmp date";
constexpr const char* openmpRuntimeFact = "openmp runtime";
constexpr const char* ompVariableFact = "omp variable";
constexpr const char* compilerFact = "compiler";
constexpr const char* buildTypeFact = "build type";
constexpr const char* buildFlagsFact = "build flags";

// Facts the block shows in lines of their own making; the rest as "name: value".
const char* const ownLineFacts[] = {processorsFact,    openmpVersionFact, openmpDateFact,
                                    openmpRuntimeFact, ompVariableFact,   compilerFact,
                                    buildTypeFact,     buildFlagsFact};

std::string compilerDescription() {
#if defined(__clang__)
    return std::string("Clang ") + __clang_version__;
#elif defined(__GNUC__)
    return std::string("GCC ") + __VERSION__;
#else
    return "unknown compiler";
#endif
}

// ISO 8601 in UTC, to the second.
std::string utcTimeText(std::time_t time) {
    // Called before any team exists, so gmtime's shared buffer is safe.
    const std::tm* utc = std::gmtime(&time);
    char text[32];
    if (utc == nullptr || std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", utc) == 0)
        return "unknown";
    return text;
}

// As the runtime will bind the next team, whatever OMP_PROC_BIND said.
std::string bindingInForce() {
    const omp_proc_bind_t binding = omp_get_proc_bind();
    switch (binding) {
        case omp_proc_bind_false:
            return "false";
        case omp_proc_bind_true:
            return "true";
        case omp_proc_bind_close:
            return "close";
        case omp_proc_bind_spread:
            return "spread";
        default:
            break;
    }
    // The one value left is named master before OpenMP 5.1 and primary since.
    return static_cast<int>(binding) == 2 ? "primary" : "unknown";
}

EnvironmentFact cacheFact(const CacheLevel& cache) {
    const std::string name = "cache l" + std::to_string(cache.level) +
                             (cache.kind == 'u' ? std::string() : std::string(1, cache.kind));
    std::string value =
        cache.sizeKiB > 0 ? std::to_string(cache.sizeKiB) + " KiB" : std::string("size unknown");
    if (cache.nbSharing == 1) {
        value += ", private";
    } else if (cache.nbSharing > 1) {
        value += ", shared by " + cache.sharedBy;
    } else {
        value += ", sharing unknown";
    }
    return EnvironmentFact(name, value);
}

std::string valueOf(const std::vector<EnvironmentFact>& facts, const char* name) {
    for (const EnvironmentFact& fact : facts)
        if (fact.name == name) return fact.value;
    return "";
}

bool hasOwnLine(const std::string& name) {
    for (const char* own : ownLineFacts)
        if (name == own) return true;
    return false;
}

}  // namespace

const char* openmpVersionName(int openmpDate) {
    struct Release {
        int date;
        const char* name;
    };
    static const Release releases[] = {
        {199810, "1.0"}, {200203, "2.0"}, {200505, "2.5"}, {200805, "3.0"},
        {201107, "3.1"}, {201307, "4.0"}, {201511, "4.5"}, {201811, "5.0"},
        {202011, "5.1"}, {202111, "5.2"}, {202411, "6.0"},
    };
    for (const Release& release : releases)
        if (release.date == openmpDate) return release.name;
    return "";
}

std::vector<EnvironmentFact> environmentFacts(std::time_t startTime) {
    std::vector<EnvironmentFact> facts;
    facts.emplace_back(startTimeFact, utcTimeText(startTime));
    facts.emplace_back("run id", runIdentifier());
    facts.emplace_back(processorsFact, std::to_string(omp_get_num_procs()));
    facts.emplace_back("processor model", processorModel());
    const std::vector<CacheLevel> caches = processorCaches();
    if (caches.empty()) facts.emplace_back("cache", "unknown");
    for (const CacheLevel& cache : caches) facts.push_back(cacheFact(cache));

    const std::string version = openmpVersionName(_OPENMP);
    facts.emplace_back(openmpVersionFact, version.empty() ? "unknown" : version);
    facts.emplace_back(openmpDateFact, std::to_string(_OPENMP));
    facts.emplace_back(openmpRuntimeFact, openmpRuntimeName());
    for (const std::string& variable : environmentVariables())
        if (variable.compare(0, 4, "OMP_") == 0) facts.emplace_back(ompVariableFact, variable);
    facts.emplace_back("binding", bindingInForce());

    facts.emplace_back(compilerFact, compilerDescription());
    facts.emplace_back(buildTypeFact, buildType);
    facts.emplace_back(buildFlagsFact, buildFlags);
    return facts;
}

void describeEnvironment(std::FILE* out, const std::vector<EnvironmentFact>& facts,
                         const std::vector<int>& teamSizes, const char* programName) {
    const std::string processorsText = valueOf(facts, processorsFact);
    std::fprintf(out, "%s environment:\n", programName);
    std::fprintf(out, "  processors available: %s\n", processorsText.c_str());
    std::fprintf(out, "  OpenMP: %s (_OPENMP %s), runtime %s\n",
                 valueOf(facts, openmpVersionFact).c_str(), valueOf(facts, openmpDateFact).c_str(),
                 valueOf(facts, openmpRuntimeFact).c_str());

    bool procBindSet = false;
    int nbOmpVariables = 0;
    for (const EnvironmentFact& fact : facts) {
        if (fact.name != ompVariableFact) continue;
        std::fprintf(out, "  %s\n", fact.value.c_str());
        ++nbOmpVariables;
        if (fact.value.compare(0, 14, "OMP_PROC_BIND=") == 0) procBindSet = true;
    }
    if (nbOmpVariables == 0) std::fprintf(out, "  no OMP_* variables set\n");

    std::fprintf(out, "  compiler: %s\n", valueOf(facts, compilerFact).c_str());
    std::fprintf(out, "  build: %s, flags: %s\n", valueOf(facts, buildTypeFact).c_str(),
                 valueOf(facts, buildFlagsFact).c_str());
    for (const EnvironmentFact& fact : facts)
        if (!hasOwnLine(fact.name))
            std::fprintf(out, "  %s: %s\n", fact.name.c_str(), fact.value.c_str());

    const int processors = std::atoi(processorsText.c_str());
    std::vector<int> oversubscribed;
    for (const int nbThreads : teamSizes)
        if (nbThreads > processors) oversubscribed.push_back(nbThreads);
    if (oversubscribed.size() == 1) {
        std::fprintf(out,
                     "  note: a team of %d threads outnumbers the %d processors "
                     "(oversubscribed): its speed-up cannot reach the team size\n",
                     oversubscribed[0], processors);
    } else if (!oversubscribed.empty()) {
        std::fprintf(out,
                     "  note: teams of %d to %d threads outnumber the %d processors "
                     "(oversubscribed): their speed-ups cannot reach the team size\n",
                     *std::min_element(oversubscribed.begin(), oversubscribed.end()),
                     *std::max_element(oversubscribed.begin(), oversubscribed.end()), processors);
    }
    if (!procBindSet) {
        std::fprintf(out,
                     "  hint: OMP_PROC_BIND is not set; OMP_PROC_BIND=true keeps each thread on "
                     "its processor and steadies short regions\n");
    }
}

JsonContext jsonContextOf(const std::vector<EnvironmentFact>& facts, const char* executable) {
    JsonContext context;
    context.date = valueOf(facts, startTimeFact);
    context.hostName = hostName();
    context.executable = executable;
    context.nbCpus = std::atoi(valueOf(facts, processorsFact).c_str());
    context.caches = processorCaches();
    context.compiler = valueOf(facts, compilerFact);
    context.buildType = valueOf(facts, buildTypeFact);
    context.buildFlags = valueOf(facts, buildFlagsFact);
    context.runId = valueOf(facts, "run id");
    context.binding = valueOf(facts, "binding");
    for (const EnvironmentFact& fact : facts)
        if (fact.name == ompVariableFact) context.ompVariables.push_back(fact.value);
    context.cpuTimeSource = processCpuTimeSource();
    return context;
}
