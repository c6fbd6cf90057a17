/*
 * Collects the facts needed to judge a run's timings into one RunConditions record, then renders
 * that record as lines of text or as the context of a JSON file. gatherRunConditions puts the
 * questions to OpenMP, the machine and the build; describeEnvironment and jsonContextOf work from
 * the record it returned, so both outputs tell of the same moment. Gathering comes before the
 * first parallel region, because the time conversion uses a buffer shared by the whole process.
 * Texts such as the processor model and the environment variables pass through oneLineText before
 * they are stored.
 */
#include "programs/run_environment.h"

#include <omp.h>

#include <algorithm>
#include <string>

#include "harness/platform_info.h"
#include "harness/process_cpu_time.h"
#include "harness/run_identity.h"
#include "harness/thread_binding.h"
#include "programs/build_info.h"

namespace {

// Clang is tested first because it defines __GNUC__ too and would otherwise be recorded as GCC.
// The macros are fixed at compile time, so the text names the compiler that built this code.
std::string compilerDescription() {
#if defined(__clang__)
    std::string description = std::string("Clang ") + __clang_version__;
#elif defined(__GNUC__)
    std::string description = std::string("GCC ") + __VERSION__;
#else
    std::string description = "unknown compiler";
#endif
    // Clang's version string ends in a blank: the record keeps the words.
    while (!description.empty() && description.back() == ' ') description.pop_back();
    return description;
}

// ISO 8601 in UTC, to the second.
std::string utcTimeText(std::time_t time) {
    // Called before any team exists, so gmtime's shared buffer is safe.
    const std::tm* utc = std::gmtime(&time);
    // The format gives 20 characters and a null for a four-digit year, so 32 leave room. strftime
    // returns 0 when the text does not fit, and that reads "unknown", as does a time gmtime cannot
    // convert.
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
        // Leaves the switch so that the value can be compared as a number: headers before OpenMP
        // 5.1 have no omp_proc_bind_primary, and naming it in a case would not compile there.
        default:
            break;
    }
    // The one value left is named master before OpenMP 5.1 and primary since.
    return static_cast<int>(binding) == 2 ? "primary" : "unknown";
}

}  // namespace

// Only an exact date matches: one that falls between two entries gives "" rather than the nearest
// version. The names are string literals, so the pointer stays valid for the whole program.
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

RunConditions gatherRunConditions(std::time_t startTime) {
    RunConditions conditions;
    conditions.startTime = utcTimeText(startTime);
    conditions.runId = oneLineText(runIdentifier());
    conditions.programVersion = programVersion;
    conditions.nbProcessors = omp_get_num_procs();
    conditions.processorModel = oneLineText(processorModel());
    conditions.caches = processorCaches();
    // The reference matters: a loop over copies would leave the record's own texts unchanged.
    for (CacheLevel& cache : *conditions.caches) cache.sharedBy = oneLineText(cache.sharedBy);

    // A date missing from the table reads "unknown", but openmpDate below still keeps the number,
    // so a newer compiler can be told apart.
    const std::string version = openmpVersionName(_OPENMP);
    conditions.openmpVersion = version.empty() ? "unknown" : version;
    conditions.openmpDate = _OPENMP;
    conditions.openmpRuntime = oneLineText(openmpRuntimeName());
    for (const std::string& variable : environmentVariables())
        if (isOpenmpVariable(variable)) conditions.ompVariables.push_back(oneLineText(variable));
    // Asked of the runtime, whereas the variables listed above only show what the environment
    // requested.
    conditions.binding = bindingInForce();
    conditions.bindingChoice = oneLineText(bindingChoiceText(threadBinding()));

    conditions.compiler = oneLineText(compilerDescription());
    conditions.buildType = oneLineText(buildType);
    conditions.buildFlags = oneLineText(buildFlags);
    return conditions;
}

void describeEnvironment(std::FILE* out, const RunConditions& conditions,
                         const std::vector<int>& teamSizes, const char* programName) {
    const int processors = conditions.nbProcessors;
    std::fprintf(out, "%s environment:\n", programName);
    std::fprintf(out, "  processors available: %d\n", processors);
    std::fprintf(out, "  OpenMP: %s (_OPENMP %d), runtime %s\n", conditions.openmpVersion.c_str(),
                 conditions.openmpDate, conditions.openmpRuntime.c_str());

    for (const std::string& variable : conditions.ompVariables)
        std::fprintf(out, "  %s\n", variable.c_str());
    if (conditions.ompVariables.empty()) std::fprintf(out, "  no OpenMP variables set\n");

    std::fprintf(out, "  compiler: %s\n", conditions.compiler.c_str());
    std::fprintf(out, "  build: %s, flags: %s\n", conditions.buildType.c_str(),
                 conditions.buildFlags.c_str());
    // The facts not shown above, as "name: value".
    for (const EnvironmentFact& fact : conditionFacts(conditions))
        if (!conditionFieldNamed(fact.name)->blockLine)
            std::fprintf(out, "  %s: %s\n", fact.name.c_str(), fact.value.c_str());

    // A team as large as the processor count is not oversubscribed. With 4 processors and teams 2,
    // 4, 6 and 8, the list holds 6 and 8, and the note speaks of teams of 6 to 8 threads.
    std::vector<int> oversubscribed;
    for (const int nbThreads : teamSizes)
        if (nbThreads > processors) oversubscribed.push_back(nbThreads);
    if (oversubscribed.size() == 1) {
        std::fprintf(out,
                     "  note: a team of %d threads outnumbers the %d processors "
                     "(oversubscribed): its speed-up cannot reach the team size\n",
                     oversubscribed[0], processors);
    } else if (!oversubscribed.empty()) {
        // The extremes are searched for, so teamSizes need not be sorted; the list is not empty in
        // this branch, so both iterators can be dereferenced.
        std::fprintf(out,
                     "  note: teams of %d to %d threads outnumber the %d processors "
                     "(oversubscribed): their speed-ups cannot reach the team size\n",
                     *std::min_element(oversubscribed.begin(), oversubscribed.end()),
                     *std::max_element(oversubscribed.begin(), oversubscribed.end()), processors);
    }
}

JsonContext jsonContextOf(const RunConditions& conditions, const char* executable) {
    JsonContext context;
    context.entries = conditionJsonEntries(conditions);
    // gatherRunConditions sets neither of these two, so they join the entries here. executable
    // must not be null, since a std::string is built from it.
    context.entries.push_back({"host_name", hostName(), jsonHostNamePlace});
    context.entries.push_back({"executable", std::string(executable), jsonExecutablePlace});
    context.cpuTimeSource = processCpuTimeSource();
    return context;
}
