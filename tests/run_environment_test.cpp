/*
 * Checks the two forms in which run conditions are shown: the plain text of describeEnvironment
 * and the JSON context made by jsonContextOf and printed by benchmarkJson. The text tests go
 * through describedFor, which catches the output in a temporary file and returns it as a string.
 * Most tests fill RunConditions by hand, so the expected text can be written out exactly; one
 * gathers them from the machine and compares the JSON with what was gathered. The tests share no
 * state and can run in any order.
 */
#include "programs/run_environment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string describedFor(const RunConditions& conditions, const std::vector<int>& teamSizes,
                         const char* programName = "omp-speedup") {
    std::FILE* out = std::tmpfile();
    if (out == nullptr) return "no temporary file";
    describeEnvironment(out, conditions, teamSizes, programName);
    // The file position stands at the end after the writing, and C requires a repositioning before
    // an update stream turns from output to input.
    std::rewind(out);
    std::string text;
    // The character stays an int until it has been compared with EOF; narrowed to char first, a
    // 0xFF byte could pass for the end of the file.
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) text += static_cast<char>(c);
    std::fclose(out);
    return text;
}

// Sets the processor count alone and leaves the other conditions at their defaults, enough for
// tests that look only for the note. std::stoi throws on text that does not start with a number.
std::string describedFor(const char* processors, const std::vector<int>& teamSizes) {
    RunConditions conditions;
    conditions.nbProcessors = std::stoi(processors);
    return describedFor(conditions, teamSizes);
}

// The note names the study's teams that outnumber the processors, whatever
// their order, and only those.
TEST(DescribeEnvironment, NotesTheStudysOversubscribedTeams) {
    struct Case {
        const char* processors;
        std::vector<int> teamSizes;
        std::string note;  // "" when none is due
    };
    // A team counts only when it is larger than the processor count: with 2 processors the team of
    // 2 is left out and the range starts at 3. The sizes 6, 2, 5 on 4 processors give "5 to 6", so
    // the range runs from smallest to largest, not in the order given. With 8, 2, 4 one team is
    // left, and the wording turns singular.
    const Case cases[] = {
        {"2",
         {2, 3, 4, 5, 6, 7, 8, 9},
         "  note: teams of 3 to 9 threads outnumber the 2 processors (oversubscribed): their "
         "speed-ups cannot reach the team size\n"},
        {"4",
         {6, 2, 5},
         "  note: teams of 5 to 6 threads outnumber the 4 processors "
         "(oversubscribed): their speed-ups cannot reach the team size\n"},
        {"4",
         {8, 2, 4},
         "  note: a team of 8 threads outnumbers the 4 processors "
         "(oversubscribed): its speed-up cannot reach the team size\n"},
        {"4", {2, 3, 4}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.processors + std::string(" processors, ") +
                     std::to_string(c.teamSizes.size()) + " teams");
        const std::string text = describedFor(c.processors, c.teamSizes);
        // The case without a note needs its own check, because searching for an empty string
        // succeeds in any text.
        if (c.note.empty()) {
            EXPECT_EQ(text.find("note:"), std::string::npos) << text;
        } else {
            EXPECT_NE(text.find(c.note), std::string::npos) << text;
        }
    }
}

RunConditions describedConditions() {
    RunConditions conditions;
    conditions.startTime = "2026-12-15T09:12:40Z";
    conditions.runId = "5f3c9a1e7b2d4c80";
    conditions.nbProcessors = 2;
    conditions.processorModel = "AMD EPYC";
    // Level 2 stands before level 1 on purpose: the JSON must keep the order given. Sizes are in
    // KiB here and in bytes there, so 1024 becomes 1048576 and 32 becomes 32768.
    conditions.caches = std::vector<CacheLevel>{{2, 'u', 1024, 2, "0-1"}, {1, 'd', 32, 1, "0"}};
    conditions.openmpVersion = "4.5";
    conditions.openmpDate = 201511;
    conditions.openmpRuntime = "libgomp.so.1";
    conditions.ompVariables = {"OMP_PROC_BIND=true", "GOMP_SPINCOUNT=0"};
    conditions.binding = "true";
    conditions.compiler = "GCC 12.2.0";
    conditions.buildType = "Release";
    conditions.buildFlags = "-O3";
    return conditions;
}

// The JSON context shows the conditions as they were gathered, fact for fact.
TEST(RunEnvironment, TheJsonContextHoldsEveryFactGathered) {
    // Time 0 is the Unix epoch, which makes the date predictable while the other facts depend on
    // the machine.
    const RunConditions conditions = gatherRunConditions(0);
    const std::string json = benchmarkJson(jsonContextOf(conditions, "omp-speedup-sweep"), {});
    EXPECT_NE(json.find("\"date\": \"1970-01-01T00:00:00Z\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"executable\": \"omp-speedup-sweep\""), std::string::npos) << json;
    // The comma and line break close the number, so a count of 2 is not found in 24.
    EXPECT_NE(json.find("\"num_cpus\": " + std::to_string(conditions.nbProcessors) + ",\n"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"run_id\": \"" + conditions.runId + "\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"omp_proc_bind_in_force\": \"" + conditions.binding + "\""),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"host_name\": \""), std::string::npos) << json;
}

// The context a run writes keeps its keys, their order and their layout,
// whatever lists the conditions: tools and scripts read it as it was.
TEST(RunEnvironment, TheJsonContextKeepsItsLayout) {
    JsonContext context = jsonContextOf(describedConditions(), "omp-speedup-sweep");
    // The host name is not among the conditions set by hand, so it is replaced here by a fixed
    // one; changing the value in place keeps the entry's position.
    for (JsonEntry& entry : context.entries)
        if (entry.key == "host_name") entry.value = std::string("node1");
    context.cpuTimeSource = "CPU time";
    const std::string json = benchmarkJson(context, {});
    // The comparison ends where the benchmarks begin. Were that key missing, find would return
    // npos, substr would take the whole text and the test would fail.
    EXPECT_EQ(
        json.substr(0, json.find("  \"benchmarks\"")),
        "{\n"
        "  \"context\": {\n"
        "    \"date\": \"2026-12-15T09:12:40Z\",\n"
        "    \"host_name\": \"node1\",\n"
        "    \"executable\": \"omp-speedup-sweep\",\n"
        "    \"num_cpus\": 2,\n"
        "    \"caches\": [\n"
        "      {\"type\": \"Unified\", \"level\": 2, \"size\": 1048576, \"num_sharing\": 2},\n"
        "      {\"type\": \"Data\", \"level\": 1, \"size\": 32768, \"num_sharing\": 1}\n"
        "    ],\n"
        "    \"library_build_type\": \"Release\",\n"
        "    \"compiler\": \"GCC 12.2.0\",\n"
        "    \"compiler_flags\": \"-O3\",\n"
        "    \"run_id\": \"5f3c9a1e7b2d4c80\",\n"
        "    \"omp_proc_bind_in_force\": \"true\",\n"
        "    \"omp_variables\": [\"OMP_PROC_BIND=true\", \"GOMP_SPINCOUNT=0\"],\n"
        "    \"cpu_time_source\": \"CPU time, from just before to just after each timed "
        "interval\"\n"
        "  },\n");
}

// Whose binding it was follows the context's earlier keys; a record without
// it leaves it out.
TEST(RunEnvironment, TheJsonContextSaysWhoseBindingItWas) {
    RunConditions conditions = describedConditions();
    conditions.bindingChoice = "ours (OMP_PROC_BIND=true by default)";
    JsonContext context = jsonContextOf(conditions, "omp-speedup-sweep");
    const std::string json = benchmarkJson(context, {});
    // The neighbouring keys are part of the searched text, so this checks the position of
    // binding_choice as well as its value.
    EXPECT_NE(json.find("    \"omp_variables\": [\"OMP_PROC_BIND=true\", \"GOMP_SPINCOUNT=0\"],\n"
                        "    \"binding_choice\": \"ours (OMP_PROC_BIND=true by default)\",\n"
                        "    \"cpu_time_source\": "),
              std::string::npos)
        << json;

    conditions.bindingChoice.clear();
    context = jsonContextOf(conditions, "omp-speedup-sweep");
    // Searching for the bare key also catches one written with an empty value.
    EXPECT_EQ(benchmarkJson(context, {}).find("binding_choice"), std::string::npos);
}

// Every fact in its place, the rank study's after the build; the study the
// user has just typed is not repeated.
TEST(DescribeEnvironment, ShowsEveryFactButTheStudy) {
    RunConditions conditions;
    conditions.startTime = "2026-12-15T09:12:40Z";
    conditions.runId = "5f3c9a1e7b2d4c80";
    conditions.nbProcessors = 2;
    conditions.processorModel = "AMD EPYC";
    // The cache type is left unset, and the expected line reads "cache l2" with no letter after
    // the level.
    CacheLevel l2;
    l2.level = 2;
    l2.sizeKiB = 1024;
    l2.nbSharing = 2;
    l2.sharedBy = "0-1";
    conditions.caches = std::vector<CacheLevel>{l2};
    conditions.openmpVersion = "4.5";
    conditions.openmpDate = 201511;
    conditions.openmpRuntime = "libgomp.so.1";
    conditions.ompVariables = {"OMP_PROC_BIND=true"};
    conditions.binding = "true";
    conditions.compiler = "GCC 12.2.0";
    conditions.buildType = "Release";
    conditions.buildFlags = "-O3";
    // The last field is empty, and no line is expected for it.
    conditions.ranks = RankConditions{2, "vm vm", "Open MPI", "1.000 us", "2.000 us", ""};
    conditions.study = StudyConditions{{"vector"}, "1000", "2", 5, {}};
    // The whole text is compared, so a line added, lost or moved fails the test. The one team of 2
    // does not exceed the 2 processors, hence no note at the end.
    EXPECT_EQ(describedFor(conditions, {2}, "omp-speedup-mpi"),
              "omp-speedup-mpi environment:\n"
              "  processors available: 2\n"
              "  OpenMP: 4.5 (_OPENMP 201511), runtime libgomp.so.1\n"
              "  OMP_PROC_BIND=true\n"
              "  compiler: GCC 12.2.0\n"
              "  build: Release, flags: -O3\n"
              "  start time: 2026-12-15T09:12:40Z\n"
              "  run id: 5f3c9a1e7b2d4c80\n"
              "  processor model: AMD EPYC\n"
              "  cache l2: 1024 KiB, shared by 0-1\n"
              "  binding: true\n"
              "  ranks: 2\n"
              "  rank hosts: vm vm\n"
              "  mpi library: Open MPI\n"
              "  barrier cost: 1.000 us\n"
              "  reduce cost: 2.000 us\n");
}

}  // namespace
