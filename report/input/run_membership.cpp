/*
 * Decides which result files belong with the recorded runs, and words what an interrupted sweep
 * left out. The judgement compares run identifiers and benchmark names across the runs file, the
 * environment record and the result files; it removes nothing itself, but returns keep flags,
 * reasons and a line naming the run. The notes on cut-short work count rows against the expected
 * team sizes, or sizes against a recorded plan. The row counts rely on measurements being sorted
 * by size.
 */
#include "report/input/run_membership.h"

#include <algorithm>
#include <cstddef>

#include "harness/result_formats.h"
#include "harness/run_conditions.h"
#include "harness/text_format.h"

namespace {

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Distinct identifiers in order of first appearance, for one benchmark or, with a null pointer,
// for all. Runs without an identifier are skipped, so an empty result does not mean that there are
// no runs.
std::vector<std::string> runIdsOf(const RecordedRuns& runs, const std::string* benchmark) {
    std::vector<std::string> ids;
    for (const RecordedRun& run : runs.runs) {
        if (benchmark != nullptr && run.benchmark != *benchmark) continue;
        // Comparing with the last identifier first spares the search for the usual stretch of rows
        // from one run; contains() catches one that comes back later, so A, A, B, A gives A, B.
        if (!run.runId.empty() && (ids.empty() || ids.back() != run.runId) &&
            !contains(ids, run.runId)) {
            ids.push_back(run.runId);
        }
    }
    return ids;
}

// Gives "A", "A and B" or "A, B and C"; an empty list gives an empty text.
std::string listed(const std::vector<std::string>& ids) {
    std::string text;
    for (std::size_t i = 0; i < ids.size(); ++i)
        text += (i == 0 ? "" : i + 1 == ids.size() ? " and " : ", ") + ids[i];
    return text;
}

// The first size with fewer rows than there are team sizes; 0 when none.
int firstIncompleteSize(const BenchmarkResults& results, std::size_t nbTeams,
                        std::size_t* nbTeamsThere) {
    // Takes one block of equal sizes at a time, which works only on sorted rows. With 3 team sizes
    // and rows of sizes 100, 100, 100, 200, 200, the second block has 2 rows, so 200 is returned
    // and *nbTeamsThere is 2. When 0 is returned, *nbTeamsThere is left untouched.
    const auto& all = results.measurements;
    for (std::size_t begin = 0; begin < all.size();) {
        std::size_t end = begin;
        while (end < all.size() && all[end].size == all[begin].size) ++end;
        if (end - begin < nbTeams) {
            *nbTeamsThere = end - begin;
            return all[begin].size;
        }
        begin = end;
    }
    return 0;
}

// The pointer leads into the caller's vector and holds only while that vector is unchanged; null
// when no benchmark has the name.
const BenchmarkResults* named(const std::vector<BenchmarkResults>& benchmarks, const char* name) {
    for (const auto& results : benchmarks)
        if (results.name == name) return &results;
    return nullptr;
}

}  // namespace

// The largest count found in any one file stands for a complete size, so a file that stopped early
// is measured against a fuller one: 4 team sizes in one and 2 in another give 4. Without
// benchmarks it is 0, and no size then counts as incomplete.
std::size_t nbTeamSizes(const std::vector<BenchmarkResults>& benchmarks) {
    std::size_t most = 0;
    for (const auto& results : benchmarks) most = std::max(most, results.teamSizes().size());
    return most;
}

// Judges the environment record first, then each benchmark, and words the run line last, since
// each step depends on the one before. keepBenchmark runs parallel to benchmarks, index for index.
RunMembership judgeRunMembership(const std::vector<BenchmarkResults>& benchmarks,
                                 const std::optional<RecordedRuns>& runs,
                                 const std::optional<Machine>& machine,
                                 const std::string& environmentSetAside) {
    RunMembership membership;
    const std::string noEnvironment =
        environmentSetAside.empty()
            ? std::string("no ") + environmentFileName
            : std::string(environmentFileName) + " set aside (" + environmentSetAside + ")";
    membership.keepBenchmark.assign(benchmarks.size(), true);
    // Empty both without an environment record and with one that names no run; the run line tells
    // the two apart by testing machine as well.
    const std::optional<std::string> environmentId = machine ? machine->runId : std::nullopt;
    const std::string environmentName = machine && machine->environmentFile
                                            ? machine->environmentFile->string()
                                            : std::string(environmentFileName);

    // Without a runs file there are no identifiers to compare, and the one sign left is a vector
    // file that stops part-way. Only the pi file can be set aside on that ground; kernels are
    // kept.
    if (!runs) {
        // omp-speedup rewrites out_pi.csv only after a whole vector sweep: a
        // vector file that stops part-way lies beside an earlier run's pi file.
        const BenchmarkResults* vector = named(benchmarks, "vector");
        std::size_t nbTeamsThere = 0;
        if (vector != nullptr &&
            firstIncompleteSize(*vector, nbTeamSizes(benchmarks), &nbTeamsThere) != 0) {
            for (std::size_t i = 0; i < benchmarks.size(); ++i) {
                if (benchmarks[i].name != "pi") continue;
                membership.keepBenchmark[i] = false;
                membership.setAside.emplace_back(benchmarks[i].file.string(),
                                                 vector->file.string() +
                                                     " was cut short, and omp-speedup writes " +
                                                     piFileFormat.fileName +
                                                     " only after a whole vector sweep, so an "
                                                     "earlier run wrote it");
            }
        }
        if (environmentId) {
            membership.runLine = "run: " + *environmentId + ", named by " + environmentName +
                                 "; without " + runsFileFormat.fileName +
                                 " the result files could not be checked against it";
        } else {
            membership.runLine =
                std::string("run: not identified (no ") + runsFileFormat.fileName + " and " +
                (machine ? "no run id in " + environmentName : noEnvironment) +
                ", as older runs left them): could not check that the result files come from "
                "one run";
        }
        return membership;
    }

    const std::string runsName = runs->file.string();
    const std::vector<std::string> ids = runIdsOf(*runs, nullptr);
    // The record is set aside only when the runs file has identifiers and none of them matches. If
    // it names C and the runs are of A and B, it goes, and the benchmarks are then not held
    // against C.
    if (environmentId && runs->namesItsRuns && !ids.empty() && !contains(ids, *environmentId)) {
        membership.keepEnvironment = false;
        membership.setAside.emplace_back(environmentName,
                                         "it names run " + *environmentId + ", and " + runsName +
                                             " holds runs of " + listed(ids) + " only");
    }
    // True only when the record's identifier is among ids, so the code below may dereference
    // environmentId wherever this holds.
    const bool checkEnvironmentId = membership.keepEnvironment && environmentId.has_value() &&
                                    runs->namesItsRuns && !ids.empty();

    for (std::size_t i = 0; i < benchmarks.size(); ++i) {
        const BenchmarkResults& results = benchmarks[i];
        const std::vector<std::string> ofBenchmark = runIdsOf(*runs, &results.name);
        // Asked apart from ofBenchmark, which is also empty when the benchmark has runs that carry
        // no identifier; such a file must not be taken for one without runs.
        const bool anyRuns =
            std::any_of(runs->runs.begin(), runs->runs.end(),
                        [&](const RecordedRun& run) { return run.benchmark == results.name; });
        std::string why;
        // Tested first because an empty runs file would also satisfy the next condition and get
        // its less exact reason.
        if (runs->runs.empty()) {
            why = runsName +
                  " holds no runs: the run that wrote it ended before its first "
                  "measurement, and an earlier run wrote this file";
        } else if (!anyRuns) {
            // Being in the runs file is not enough when the environment names a run. With vector
            // runs of A and B, pi runs of A alone and an environment naming B, vector stays and pi
            // is set aside.
            why = runsName + " holds no runs of it, so another run wrote it";
        } else if (checkEnvironmentId && !contains(ofBenchmark, *environmentId)) {
            why = "its runs in " + runsName + " are of run " + listed(ofBenchmark) +
                  ", not of run " + *environmentId + " that " + environmentName + " names";
        }
        if (!why.empty()) {
            membership.keepBenchmark[i] = false;
            membership.setAside.emplace_back(results.file.string(), why);
        }
    }

    // The benchmarks were still matched by name above; only the comparison of identifiers was
    // impossible.
    if (!runs->namesItsRuns) {
        membership.runLine = "run: not identified (" + runsName +
                             " was written before runs carried an identifier): the result files "
                             "were checked against its runs" +
                             (machine ? ", " + environmentName + " could not be" : "");
        return membership;
    }
    // The environment's identifier wins when it could be checked. Otherwise the last one to appear
    // for the first time is taken, as later runs are appended: A, then B gives B.
    const std::string id = checkEnvironmentId ? *environmentId
                           : ids.empty()      ? std::string()
                                              : ids.back();
    if (id.empty()) {
        membership.runLine = "run: " +
                             (environmentId && membership.keepEnvironment
                                  ? *environmentId + ", named by " + environmentName
                                  : std::string("not identified")) +
                             "; " + runsName + " holds no runs yet";
        return membership;
    }
    membership.runLine = "run: " + id + ", named by " +
                         (checkEnvironmentId ? environmentName + " and " : std::string()) +
                         runsName;
    // The run already named is not counted: three identifiers give "2 other runs", two give "1
    // other run".
    if (ids.size() > 1) {
        membership.runLine += ", which also holds runs of " + std::to_string(ids.size() - 1) +
                              " other run" + (ids.size() > 2 ? "s" : "") + " appended to it";
    }
    if (!machine) {
        membership.runLine += "; " + noEnvironment;
    } else if (!environmentId) {
        membership.runLine += "; " + environmentName + " names no run and could not be checked";
    }
    return membership;
}

// Empty when nothing is missing. nbTeams is the number of rows a complete size has.
std::string cutShortNote(const BenchmarkResults& results, std::size_t nbTeams) {
    std::string note;
    std::size_t nbTeamsThere = 0;
    // An incomplete size takes precedence over serial runs without rows, so at most one of these
    // two is told. With 2 rows at size 200 and nbTeams 4, the note says that size 200 has 2 of the
    // 4 team sizes.
    const int size = firstIncompleteSize(results, nbTeams, &nbTeamsThere);
    if (size != 0) {
        note = "cut short: " + results.file.string() + ": size " + std::to_string(size) + " has " +
               std::to_string(nbTeamsThere) + " of the " + std::to_string(nbTeams) + " team sizes";
    } else if (results.sizeWithoutRows != 0) {
        note = "cut short: " + results.file.string() + ": the serial runs of size " +
               std::to_string(results.sizeWithoutRows) + " are on record, but none of its rows";
    }
    // Independent of the two cases above: it joins their note after a semicolon, or opens one with
    // the file's name when there is none.
    if (results.lastRowWithoutRuns) {
        const Measurement& row = *results.lastRowWithoutRuns;
        note += (note.empty() ? "cut short: " + results.file.string() + ": " : std::string("; ")) +
                "its last row (line " + std::to_string(row.line) + ", size " +
                std::to_string(row.size) + " with " + std::to_string(row.nbThreads) +
                " threads) has no runs in " + runsFileFormat.fileName +
                ": the run ended between the two";
    }
    return note;
}

// Compares the recorded plan with the sizes measured. One row is enough for a size to count here;
// missing team sizes are left to cutShortNote.
std::string unfinishedStudyNote(const StudyConditions& study,
                                const std::vector<BenchmarkResults>& benchmarks,
                                const std::string& environmentName) {
    const std::vector<int> planned = studiedSizes(study);
    // Without a plan there is nothing to fall short of, and planned.front() and planned.back()
    // below need at least one size.
    if (planned.empty() || study.benchmarks.empty()) return "";
    std::vector<std::string> measured;
    bool anyShort = false;
    for (const std::string& name : study.benchmarks) {
        const BenchmarkResults* results = named(benchmarks, name.c_str());
        // A benchmark without results is treated as one with no sizes, so it is reported "at none"
        // instead of being passed over.
        const std::vector<int> sizes = results == nullptr ? std::vector<int>() : results->sizes();
        // Counts planned sizes found, not sizes measured, so extra sizes cannot make up for a
        // missing one.
        std::size_t nbPlannedThere = 0;
        for (const int size : planned)
            if (std::find(sizes.begin(), sizes.end(), size) != sizes.end()) ++nbPlannedThere;
        if (nbPlannedThere == planned.size()) {
            measured.push_back(name + " at all of them");
            continue;
        }
        anyShort = true;
        // sizes.back() is reached only when a planned size was found, so the list is not empty,
        // and its order makes that the largest size. A plan of 100, 200 and 400 with 100 and 200
        // measured gives "at 2 of them, up to 200".
        measured.push_back(nbPlannedThere == 0
                               ? name + " at none"
                               : name + " at " + std::to_string(nbPlannedThere) +
                                     " of them, up to " + std::to_string(sizes.back()));
    }
    // One benchmark falling short is enough for a note, which then lists the complete ones too.
    if (!anyShort) return "";
    std::string plannedNames;
    std::string measuredWords;
    // Each pass of the loop above added exactly one entry to measured, so index i means the same
    // benchmark in both lists.
    for (std::size_t i = 0; i < study.benchmarks.size(); ++i) {
        plannedNames += (i == 0 ? "" : " and ") + study.benchmarks[i];
        measuredWords += (i == 0 ? "" : "; ") + measured[i];
    }
    return "cut short: " + environmentName + " planned " + plannedNames + " at " +
           sizeSpan(planned.front(), planned.back()) +
           (planned.size() > 1 ? " (" + std::to_string(planned.size()) + " sizes)" : "") +
           "; measured: " + measuredWords;
}
