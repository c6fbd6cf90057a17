#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness/benchmark_json.h"
#include "harness/cache_level.h"
#include "harness/printable_text.h"
#include "harness/value_list.h"

// The conditions of one run, gathered once and shown three ways: the lines
// of out_environment.txt, the block on standard error and the context of a
// JSON file. The report reads the file back into the same value.

inline constexpr const char* environmentFileName = "out_environment.txt";

// One line of out_environment.txt, "name: value". Each stays one line whatever
// it was made from (an environment variable may hold a line break): control
// characters become '?', and so does a colon in the name.
struct EnvironmentFact {
    EnvironmentFact(const std::string& name, const std::string& value);
    std::string name;
    std::string value;
};

// The conditions of a run, one fact a line in the order given. The file is
// written anew as a whole: a failure leaves it empty.
void writeEnvironmentFile(const char* fileName, const std::vector<EnvironmentFact>& facts);

// The same facts after those of earlier runs, a blank line between: a
// failure leaves the file as it was.
void appendEnvironmentBlock(const char* fileName, const std::vector<EnvironmentFact>& facts);

// A run of the single-process sweep and a rank study each record their own
// conditions in the file, under one name: a run of one kind must not replace
// or extend the record of the other kind's rows. Throws OutputError when the
// file records the other kind (a rank study's record has a "ranks" line), or
// cannot be read to the end. Anything but a regular file it can open is left
// to the checks of the file to be written.
void checkConditionsAreOfKind(const char* fileName, bool rankStudy);

// The names of the file's lines: its writer and its reader both use these.
inline constexpr const char* startTimeFact = "start time";
inline constexpr const char* runIdFact = "run id";
inline constexpr const char* programVersionFact = "program version";
inline constexpr const char* processorsFact = "processors available";
inline constexpr const char* processorModelFact = "processor model";
inline constexpr const char* unknownCachesFact = "cache";  // "cache: unknown"
inline constexpr const char* cacheFactPrefix = "cache l";  // "cache l2: 512 KiB, private"
inline constexpr const char* openmpVersionFact = "openmp version";
inline constexpr const char* openmpDateFact = "openmp date";
inline constexpr const char* openmpRuntimeFact = "openmp runtime";
inline constexpr const char* ompVariableFact = "omp variable";
inline constexpr const char* bindingFact = "binding";
inline constexpr const char* bindingChoiceFact = "binding choice";
// "team limit: affinity mask: ...": what let a command's team use fewer
// processors than it has threads; one line each.
inline constexpr const char* teamLimitFact = "team limit";
inline constexpr const char* compilerFact = "compiler";
inline constexpr const char* buildTypeFact = "build type";
inline constexpr const char* buildFlagsFact = "build flags";
inline constexpr const char* ranksFact = "ranks";
inline constexpr const char* rankHostsFact = "rank hosts";
inline constexpr const char* rankNodesFact = "rank nodes";
inline constexpr const char* mpiLibraryFact = "mpi library";
inline constexpr const char* barrierCostFact = "barrier cost";
inline constexpr const char* reduceCostFact = "reduce cost";
inline constexpr const char* benchmarksFact = "benchmarks";
inline constexpr const char* sizesFact = "sizes";
inline constexpr const char* teamsFact = "teams";
inline constexpr const char* runsFact = "runs";
inline constexpr const char* precisionFact = "precision";  // "+-15%"
inline constexpr const char* maxRunsFact = "max runs";
inline constexpr const char* commandFact = "command";
inline constexpr const char* commandShellFact = "command shell";
// The values of the "command shell" line: the shell that read the command, a
// POSIX build's or a Windows build's (commandShell() says which).
inline constexpr const char* commandShellValue = "/bin/sh -c";
inline constexpr const char* windowsCommandShellValue = "cmd.exe /d /s /c";
// "size of dot: elements": what a kernel of one's own counts in its sizes.
inline constexpr const char* kernelSizeFactPrefix = "size of ";
// "build of dot: compiler GCC 12.2.0, build type Release, flags -O3": how a
// kernel of one's own was compiled, which need not be how this program was.
inline constexpr const char* kernelBuildFactPrefix = "build of ";
// The compiler and build lines of a command's study: its program was built
// by whoever built it.
inline constexpr const char* commandBuildValue = "unknown (the command's own)";
// "schedule of dot: static blocks": how a kernel of one's own splits its loop,
// where it declares it; "other" for a declared schedule that is not.
inline constexpr const char* kernelScheduleFactPrefix = "schedule of ";
inline constexpr const char* staticBlocksScheduleValue = "static blocks";
inline constexpr const char* otherScheduleValue = "other";

// The study as the user gave it. Sizes and teams stay the text of the
// command line, ranges unexpanded: a sweep of 100000 sizes is one short line.
struct StudyConditions {
    std::vector<std::string> benchmarks;  // "vector", "pi" in the order measured; a command's name
    std::string sizes;                    // "100000:1000000:100000": see harness/value_list.h
    std::string teams;                    // "2:9"
    int nbRuns = 0;                       // timed runs per measurement
    // The settling rule: the half-width of a median's interval, over the
    // median, that counts as settled (0.15: +-15%), and the most runs a
    // measurement takes for it. Both 0 for a study without one, and in files
    // of older runs, which wrote neither line.
    double precision = 0;
    int maxRuns = 0;
    // A user's program measured whole: the command as given, and whether a
    // shell read it. Empty for our loops, and in files of older runs.
    std::string command{};
    bool commandShell = false;
    // What each kernel of one's own among the benchmarks counts in its
    // sizes, by its name ("elements"); vector and pi say so in their names.
    std::map<std::string, std::string> kernelSizeWords{};
    // How each kernel of one's own among the benchmarks was compiled, by its
    // name; nothing in files of older runs.
    std::map<std::string, std::string> kernelBuilds{};
    // How each kernel that declares its schedule splits its loop
    // (staticBlocksScheduleValue or otherScheduleValue); an undeclared one
    // has no entry.
    std::map<std::string, std::string> kernelSchedules{};
};

// What a study over several processes adds: its ranks, and what a barrier
// and a reduction across them cost, as measured before the study.
struct RankConditions {
    int nbRanks = 0;
    std::string hosts;
    std::string mpiLibrary;
    std::string barrierCost;  // "12.345 us (lowest 11.002, highest 15.870)"
    std::string reduceCost;
    std::string nodes;  // "n1 n2": each rank's node as the scheduler named it; "" without one
};

// Text gathered from the system is kept on one line (oneLineText): whatever
// shows it, file, console or JSON, shows the same.
struct RunConditions {
    std::string startTime;  // ISO 8601 in UTC, or "unknown"
    std::string runId;
    std::string programVersion;  // "0.9.0"; empty in files of older runs, which had none
    int nbProcessors = 0;
    std::string processorModel;
    // Empty when the system does not describe them; nothing in a file that
    // has no cache line at all.
    std::optional<std::vector<CacheLevel>> caches;
    std::string openmpVersion;  // "4.5", or "unknown"
    int openmpDate = 0;         // _OPENMP
    std::string openmpRuntime;
    // NAME=value of every variable an OpenMP runtime reads (OMP_*, GOMP_*,
    // KMP_*); files of older runs kept only OMP_*.
    std::vector<std::string> ompVariables;
    std::string binding;  // as the runtime binds its next team
    // Whose binding that is: "ours (...)", "the user's (...)" or "none: why";
    // empty in files of older runs, which bound only when the user did.
    std::string bindingChoice;
    // What narrowed the processors of a command's largest team, one line each;
    // empty for our own loops and in files of older runs.
    std::vector<std::string> teamLimits;
    std::string compiler;
    std::string buildType;
    std::string buildFlags;
    std::optional<RankConditions> ranks;   // omp-speedup-mpi's runs only
    std::optional<StudyConditions> study;  // nothing in files of older runs
};

bool operator==(const StudyConditions& a, const StudyConditions& b);
bool operator==(const RankConditions& a, const RankConditions& b);
bool operator==(const RunConditions& a, const RunConditions& b);
inline bool operator!=(const RunConditions& a, const RunConditions& b) { return !(a == b); }

// Text from a file as a message may quote it (the report's printableExcerpt).
using QuotedText = std::string (*)(const std::string&);
// The page's rows, name and value.
using ConditionRows = std::vector<std::pair<std::string, std::string>>;

// One condition as every place that shows it knows it. The table of them
// (conditionFields) is the only list: the file, its reader, the comparison,
// the standard-error block, the JSON context and the page all go through it.
struct ConditionField {
    enum class Part { run, ranks, study };
    explicit ConditionField(const char* lineName, Part where = Part::run, bool ofFamily = false);

    const char* name;  // its line's name; for a family, how each line's name starts
    Part part = Part::run;
    bool family = false;   // "cache l2d", "size of dot": a line per member, each once
    bool repeats = false;  // "omp variable": one name on many lines
    void (*write)(const ConditionField&, const RunConditions&,
                  std::vector<EnvironmentFact>&) = nullptr;
    // Takes one of its lines into `conditions`; returns what is wrong with
    // it, or "" when nothing is.
    std::string (*read)(const ConditionField&, RunConditions& conditions, const std::string& name,
                        const std::string& value, QuotedText quoted) = nullptr;
    bool (*same)(const RunConditions&, const RunConditions&) = nullptr;
    // In the JSON context: its key (none: not there), place and value.
    const char* jsonKey = nullptr;
    int jsonPlace = 0;
    JsonValue (*json)(const RunConditions&) = nullptr;
    // On the page: the label of its rows (none: not there), each value as in
    // the file; or rows of its own making.
    const char* pageLabel = nullptr;
    void (*page)(const RunConditions&, ConditionRows&) = nullptr;
    // The standard-error block shows it in a line of its own making, not
    // as "name: value".
    bool blockLine = false;

    bool names(const std::string& lineName) const;
    ConditionField inJson(const char* key, int place = jsonLaterPlace) const;
    ConditionField onPage(const char* label) const;
    ConditionField inBlockLine() const;
};

// Every condition, in the order of the file's lines.
const std::vector<ConditionField>& conditionFields();

// The field a line of that name belongs to; nothing for a name the writer never uses.
const ConditionField* conditionFieldNamed(const std::string& lineName);

// The lists of sizes and teams as a record of a study keeps them: any list
// the sweep's command line takes, and more, since a file may come from a
// machine that allowed more.
extern const ValueListRules recordedSizeListRules;
extern const ValueListRules recordedTeamListRules;

// The conditions as the JSON context and the page show them.
std::vector<JsonEntry> conditionJsonEntries(const RunConditions& conditions);
ConditionRows conditionPageRows(const RunConditions& conditions);

// A cache's line of the file, "cache l2d" and "512 KiB, shared by 0-1".
EnvironmentFact cacheFact(const CacheLevel& cache);

// The lines of out_environment.txt in the order it keeps them, the study last.
std::vector<EnvironmentFact> conditionFacts(const RunConditions& conditions);

// The file of one run, written anew; or, for a study that adds its runs to
// those of earlier ones, one more block after theirs (blank line between).
void writeRunConditionsFile(const char* fileName, const RunConditions& conditions);
void appendRunConditionsBlock(const char* fileName, const RunConditions& conditions);
