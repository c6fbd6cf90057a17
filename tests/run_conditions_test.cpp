/*
 * Checks that the facts a run records about its machine, build and study survive the trip through
 * out_environment.txt, and that the report acts on them. Most tests fill a RunConditions from a
 * sample, write it into a fresh scratch directory and compare what the reader returns; one runs
 * the real sweep program instead and compares its file, its standard error and its JSON. Others
 * hand the reader text directly, to pin down older files and the exact message for each malformed
 * line. The last two go one step further, through readReportInputs, to see how a recorded study
 * changes the notes and problems of a report.
 */
#include "harness/run_conditions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "programs/run_environment.h"
#include "report/input/input_error.h"
#include "report/input/recorded_conditions.h"
#include "report/input/report_inputs.h"
#include "tests/report_fixture.h"
#include "tests/support/csv_lines.h"
#include "tests/support/omp_speedup_process.h"
#include "tests/support/sample_conditions.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/subprocess.h"

namespace {

// Renders conditions in the same "name: value" lines as the file. That makes failures readable and
// lets a test compare a parsed file with its own source text.
std::string described(const RunConditions& conditions) {
    std::string text;
    for (const EnvironmentFact& fact : conditionFacts(conditions))
        text += fact.name + ": " + fact.value + "\n";
    return text;
}

// Binary mode keeps "\n" as one byte on Windows too. The stream is a temporary, closed at the end
// of the statement, so the text is in the file before a reader opens it. An existing file is
// replaced.
void writeFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Read in binary because one test expects the rendered facts to equal this text byte for byte.
std::string fixtureEnvironment() {
    std::ifstream in(
        std::filesystem::path(OMP_SPEEDUP_TEST_DATA) / "report" / "out_environment.txt",
        std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Written by the program's own writer, read by the report's reader: every
// fact comes back as it went.
TEST(RunConditions, ComeBackWholeFromTheFile) {
    struct Case {
        const char* name;
        RunConditions conditions;
    };
    RunConditions noCaches = sampleSweepConditions();
    // A list that is present but empty, which is different from an unset one: it has to come back
    // as a list with no entries.
    noCaches.caches = std::vector<CacheLevel>{};
    noCaches.ompVariables.clear();
    RunConditions olderRun = sampleSweepConditions();
    olderRun.study.reset();
    // Base for scheduledRun and settledRanks below, which copy it once its ranks and study are
    // set. A change here reaches those cases too.
    RunConditions rankRun = sampleSweepConditions();
    rankRun.ranks = RankConditions{2,
                                   "node1 node2",
                                   "Open MPI v4.1.4",
                                   "12.345 us (lowest 11.002, highest 15.870)",
                                   "20.000 us (lowest 19.500, highest 40.125)",
                                   ""};
    rankRun.study = StudyConditions{{"pi"}, "1000000:4000000:1000000", "1,2,4", 3, {}};
    RunConditions designed = sampleSweepConditions();
    designed.study = StudyConditions{{"vector"}, "1000", "2:1024:2", 100000};
    RunConditions settled = sampleSweepConditions();
    // Kept as a fraction and written as a percentage, 0.05 as "+-5%". The cap on runs has to be
    // set with it, since the reader refuses a file that holds only one of the two.
    settled.study->precision = 0.05;
    settled.study->maxRuns = 40;
    // Six digits would lose this one: the record keeps every digit given.
    RunConditions settledFinely = sampleSweepConditions();
    settledFinely.study->precision = 0.0987654321;
    settledFinely.study->maxRuns = 20;
    RunConditions settledRanks = rankRun;
    settledRanks.study->precision = 0.003;
    settledRanks.study->maxRuns = 9;
    RunConditions scheduledRun = rankRun;
    scheduledRun.ranks->nodes = "n1 n2";
    RunConditions versioned = sampleSweepConditions();
    versioned.programVersion = "0.9.0";
    RunConditions emptyTexts = sampleSweepConditions();
    // The line then has a name and nothing after it, which must read back as an empty text and not
    // as a malformed line.
    emptyTexts.buildFlags = "";
    emptyTexts.processorModel = "unknown";
    RunConditions commandRun = sampleSweepConditions();
    // A study of a command instead of a built-in benchmark. Its template mixes braces and both
    // kinds of quotes, and must come back character for character.
    commandRun.study = StudyConditions{{"my-solver_2"}, "1", "2:4", 3};
    commandRun.study->command = "./solver -n '{size}' \"a b\"";
    // All three build facts take the same value, and so does the command's own entry in
    // kernelBuilds, because the program that ran is not one this build produced.
    commandRun.compiler = commandRun.buildType = commandRun.buildFlags = commandBuildValue;
    commandRun.study->kernelBuilds["my-solver_2"] = commandBuildValue;
    // These texts contain ": " themselves, so the reader must not split a line at a later colon
    // than the one that ends the name.
    commandRun.teamLimits = {"affinity mask: processor 3 only, for a team of 4 threads",
                             "processor quota (cgroup cpu.max): 1.5 processors' worth of time, "
                             "for a team of 4 threads"};
    RunConditions bound = sampleSweepConditions();
    bound.bindingChoice = "ours (OMP_PROC_BIND=true by default)";
    // Variables of three families, one with a blank inside its value: "0 1" has to stay a single
    // entry.
    bound.ompVariables = {"OMP_PROC_BIND=true", "GOMP_CPU_AFFINITY=0 1", "KMP_AFFINITY=compact"};
    RunConditions ownKernel = sampleSweepConditions();
    // Size words and build are filed under the kernel's name. The vector benchmark next to it has
    // neither, so the reader must not give it any.
    ownKernel.study = StudyConditions{{"vector", "dot"}, "1000", "2:4", 3};
    ownKernel.study->kernelSizeWords["dot"] = "elements";
    ownKernel.study->kernelBuilds["dot"] =
        "compiler GCC 13.1.0, build type RelWithDebInfo, flags -O2 -g -DNDEBUG";
    // Copied after commandRun is complete, so it differs only in the piped command and the flag
    // saying that a shell ran it.
    RunConditions shellRun = commandRun;
    shellRun.study->command = "./solver | tee log";
    shellRun.study->commandShell = true;
    const Case cases[] = {{"a sweep", sampleSweepConditions()},
                          {"a command's study", commandRun},
                          {"a command's study through a shell", shellRun},
                          {"bound by default, every runtime's variables", bound},
                          {"a kernel of one's own and its build", ownKernel},
                          {"no caches described, no OMP_* variables", noCaches},
                          {"no study, as older runs", olderRun},
                          {"a rank study", rankRun},
                          {"one size, teams by a step", designed},
                          {"empty build flags", emptyTexts},
                          {"the program's version", versioned},
                          {"a rank study on the scheduler's nodes", scheduledRun},
                          {"a study settled to +-5% in at most 40 runs", settled},
                          {"a study settled to +-9.87654321%", settledFinely},
                          {"a rank study settled to +-0.3%", settledRanks}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so that none can read the file of the one before.
        ScratchDirectory scratch;
        const std::filesystem::path file = scratch / "out_environment.txt";
        writeRunConditionsFile(file.string().c_str(), c.conditions);
        const std::optional<RunConditions> read = readRunConditions(file);
        ASSERT_TRUE(read.has_value());
        // Both sides are printed in full, since a bare false would not tell which of the many
        // facts differs.
        EXPECT_TRUE(*read == c.conditions) << "written:\n"
                                           << described(c.conditions) << "read:\n"
                                           << described(*read);
    }
}

// The real program's file holds the study as the user typed it, and the
// conditions it holds are those its block on standard error and its JSON file
// showed.
TEST(RunConditions, TheSweepRecordsWhatItShowed) {
    ScratchDirectory scratch;
    // One run per cell keeps this short, and the two minutes bound a program that hangs. The
    // program works in the scratch directory, so its files land there. The variable is set
    // explicitly because the record should not depend on the environment of the test.
    const ProcessOutcome outcome =
        runProcess(ProcessSpec{OMP_SPEEDUP_SWEEP_EXE,
                               {"--benchmark", "vector", "--sizes", "1000:3000:1000,5000",
                                "--threads", "3,2", "--runs", "1", "--json", "runs.json"},
                               scratch.path(),
                               {{"OMP_PROC_BIND", "true"}},
                               {}},
                   std::chrono::minutes(2));
    ASSERT_TRUE(outcome.exited && outcome.exitStatus == 0) << outcome.err;
    const std::optional<RunConditions> read = readRunConditions(scratch / "out_environment.txt");
    ASSERT_TRUE(read.has_value());
    // The teams stay "3,2", in the order typed, and the sizes keep their range and their single
    // value in one text.
    EXPECT_TRUE(read->study == (StudyConditions{{"vector"}, "1000:3000:1000,5000", "3,2", 1, {}}))
        << described(*read);
    EXPECT_EQ(read->programVersion, OMP_SPEEDUP_VERSION);

    // describeEnvironment prints to a C stream, so its text is caught in a temporary file. The
    // rewind is needed between writing and reading the same stream, and c is an int so that EOF
    // differs from every character.
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    describeEnvironment(out, *read, {3, 2}, "omp-speedup-sweep");
    std::rewind(out);
    std::string block;
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) block += static_cast<char>(c);
    std::fclose(out);
    // Standard error may hold more than the conditions, so both texts are cut down to the block
    // before they are compared.
    EXPECT_EQ(environmentBlock(block), environmentBlock(outcome.err));

    std::ifstream json(scratch / "runs.json", std::ios::binary);
    std::ostringstream jsonText;
    jsonText << json.rdbuf();
    // Searches for the key and value as literal text, including the single blank after the colon:
    // a change in the JSON's spacing fails here as well.
    EXPECT_NE(jsonText.str().find("\"run_id\": \"" + read->runId + "\""), std::string::npos);
    EXPECT_NE(jsonText.str().find("\"date\": \"" + read->startTime + "\""), std::string::npos);
    // An empty choice would let the search below match an empty JSON value and prove nothing.
    ASSERT_FALSE(read->bindingChoice.empty());
    EXPECT_NE(jsonText.str().find("\"binding_choice\": \"" + read->bindingChoice + "\""),
              std::string::npos)
        << jsonText.str();
}

// The study stays the user's text: a sweep of 100000 sizes is one short line.
TEST(RunConditions, KeepTheStudysRangesUnexpanded) {
    ScratchDirectory scratch;
    const std::filesystem::path file = scratch / "out_environment.txt";
    RunConditions conditions = sampleSweepConditions();
    conditions.study = StudyConditions{{"vector"}, "1:100000:1", "2:9", 5, {}};
    writeRunConditionsFile(file.string().c_str(), conditions);
    const std::vector<std::string> lines = readLines(file);
    ASSERT_GE(lines.size(), 4u);
    // The study is expected to end the file, one line for each of its four facts. The size check
    // above keeps the iterator arithmetic within the vector.
    const std::vector<std::string> study(lines.end() - 4, lines.end());
    EXPECT_EQ(study, (std::vector<std::string>{"benchmarks: vector", "sizes: 1:100000:1",
                                               "teams: 2:9", "runs: 5"}));
    // The ranges are expanded only when asked for, and include both ends: 1:100000:1 gives 100000
    // sizes, and 2:9, with no step, goes up by one to give eight teams.
    EXPECT_EQ(studiedSizes(*conditions.study).size(), 100000u);
    EXPECT_EQ(studiedTeamSizes(*conditions.study), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9}));
}

// A kernel of one's own records what its sizes count, for the charts' axes.
TEST(RunConditions, AKernelsSizeWordsReadBackUnderItsName) {
    ScratchDirectory scratch;
    const std::filesystem::path file = scratch / "out_environment.txt";
    RunConditions conditions = sampleSweepConditions();
    conditions.study = StudyConditions{{"vector", "dot", "stencil-5"}, "1000", "2", 1};
    conditions.study->kernelSizeWords = {{"dot", "elements"}, {"stencil-5", "grid points a side"}};
    writeRunConditionsFile(file.string().c_str(), conditions);
    const std::vector<std::string> lines = readLines(file);
    ASSERT_GE(lines.size(), 2u);
    // The size words close the file. The vector benchmark, which has none, gets no line, and a
    // name with a digit and a hyphen is taken as it is.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"size of dot: elements",
                                        "size of stencil-5: grid points a side"}));
    const std::optional<RunConditions> read = readRunConditions(file);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->study == conditions.study) << described(*read);
}

// The rank study adds a block per run: each reads back as its own run.
TEST(RunConditions, EachBlockOfTheRankStudysFileIsOneRun) {
    ScratchDirectory scratch;
    const std::filesystem::path file = scratch / "out_environment.txt";
    RunConditions first = sampleSweepConditions();
    first.ranks = RankConditions{1, "node1", "Open MPI", "1.000 us", "2.000 us", ""};
    first.study = StudyConditions{{"vector", "pi"}, "1000:3000:1000", "1:2", 2, {}};
    // Copied before the changes, so the two blocks differ in the run's identifier, the number of
    // ranks and the teams. Those are the facts that would show a mix-up between blocks.
    RunConditions second = first;
    second.runId = "0123456789abcdef";
    second.ranks->nbRanks = 2;
    second.study->teams = "1";
    // The order matters: the first call starts the file, the second adds its block after a blank
    // line.
    writeRunConditionsFile(file.string().c_str(), first);
    appendRunConditionsBlock(file.string().c_str(), second);
    const auto blocks = readRunConditionsBlocks(file);
    ASSERT_TRUE(blocks.has_value());
    ASSERT_EQ(blocks->size(), 2u);
    EXPECT_TRUE((*blocks)[0] == first) << described((*blocks)[0]);
    EXPECT_TRUE((*blocks)[1] == second) << described((*blocks)[1]);

    // Read as one run's, the blank line between is refused as ever.
    const auto blank = std::to_string(conditionFacts(first).size() + 1);
    try {
        // The single-run reader has to throw here. If it returned, ADD_FAILURE would report it,
        // since the catch block alone would pass in silence.
        readRunConditions(file);
        ADD_FAILURE() << "no error";
    } catch (const InputError& error) {
        EXPECT_EQ(error.what(),
                  file.string() + ":" + blank + ": expected \"name: value\", found \"\"");
    }
}

// A file of a run before the study was recorded reads as it did: the
// machine's facts, no study.
TEST(RunConditions, AnOlderFileWithoutTheStudyStillReads) {
    ScratchDirectory scratch;
    writeFile(scratch / "out_environment.txt", fixtureEnvironment());
    const std::optional<Machine> machine = readRecordedMachine(scratch.path());
    ASSERT_TRUE(machine.has_value());
    ASSERT_TRUE(machine->conditions.has_value());
    const RunConditions& c = *machine->conditions;
    EXPECT_FALSE(c.study.has_value());
    EXPECT_FALSE(c.ranks.has_value());
    EXPECT_EQ(c.nbProcessors, 8);
    EXPECT_EQ(c.openmpDate, 201511);
    // The older file has no line for the version, which reads as an empty text and is no error.
    EXPECT_EQ(c.programVersion, "");
    EXPECT_EQ(c.ompVariables, std::vector<std::string>{"OMP_PROC_BIND=true"});
    ASSERT_TRUE(c.caches.has_value());
    EXPECT_EQ(c.caches->size(), 4u);
    // The arguments are the level, the kind, the size in KiB, how many processors share the cache
    // and which. A cache named without a letter, as "cache l3", has the kind 'u'.
    EXPECT_EQ(c.caches->back(), sampleCache(3, 'u', 32768, 8, "0-7"));
    // Rendered again, the file is the same file.
    EXPECT_EQ(described(c), fixtureEnvironment());
    EXPECT_EQ(machine->details,
              (std::vector<std::string>{"processor model: AMD Ryzen 7 5800X 8-Core Processor",
                                        "cache l1d: 32 KiB, private", "cache l1i: 32 KiB, private",
                                        "cache l2: 512 KiB, private",
                                        "cache l3: 32768 KiB, shared by 0-7"}));
    EXPECT_EQ(machine->runId, std::optional<std::string>("5f3c9a1e7b2d4c80"));
    EXPECT_EQ(machine->binding, std::optional<std::string>("true"));
}

// The caches the report can weigh a team's data against are those with a
// size; a file may say the system described none.
TEST(RunConditions, TheSizedCachesOfAnEnvironmentFile) {
    ScratchDirectory scratch;
    // Three degrees of knowledge. "sharing unknown" reads as 0 sharers and an empty list,
    // "private" as 1 sharer, processor "0". The third cache has no size and is left out of
    // sizedCaches, although its sharers are known.
    writeFile(scratch / "out_environment.txt",
              "processors available: 2\nprocessor model: AMD EPYC\n"
              "cache l1d: 48 KiB, sharing unknown\ncache l2: 1024 KiB, private\n"
              "cache l3: size unknown, shared by 0-1\n");
    const std::optional<Machine> machine = readRecordedMachine(scratch.path());
    ASSERT_TRUE(machine.has_value());
    EXPECT_EQ(machine->sizedCaches(), (std::vector<CacheLevel>{sampleCache(1, 'd', 48, 0, ""),
                                                               sampleCache(2, 'u', 1024, 1, "0")}));

    // Replaces the first file. The system described no cache at all, so there is none to weigh
    // data against, yet the line still appears among the machine's details.
    writeFile(scratch / "out_environment.txt", "processors available: 2\ncache: unknown\n");
    const std::optional<Machine> unknown = readRecordedMachine(scratch.path());
    ASSERT_TRUE(unknown.has_value());
    EXPECT_TRUE(unknown->sizedCaches().empty());
    EXPECT_EQ(unknown->details, std::vector<std::string>{"cache: unknown"});
}

// A line the writer never writes is refused, naming the line and what it
// should have held.
TEST(RunConditions, RefuseALineTheWriterNeverWrites) {
    struct Case {
        const char* name;
        std::string lines;  // after "processors available: 2" on line 1
        std::string error;  // after "out_environment.txt:"
    };
    const std::string study = "benchmarks: vector pi\nsizes: 1000:3000:1000\nteams: 2:9\nruns: 5\n";
    const Case cases[] = {
        {"a size range without its step",
         "benchmarks: vector\nsizes: 1000:3000\nteams: 2:9\nruns: 5\n",
         "3: sizes: \"1000:3000\" is neither a size nor a range FIRST:LAST:STEP"},
        {"a team that is not a number", "benchmarks: vector\nsizes: 1000\nteams: 2:x\nruns: 5\n",
         "4: teams: \"x\" is not a whole number"},
        {"a benchmark twice", "benchmarks: vector vector\nsizes: 1000\nteams: 2\nruns: 5\n",
         "2: benchmarks: expected \"vector\", \"pi\" or kernel or command names (letters, "
         "digits, '-', '_'), each once, a blank between, found \"vector vector\""},
        {"a benchmark no kernel can be named",
         "benchmarks: vector stream.csv\nsizes: 1000\nteams: 2\nruns: 5\n",
         "2: benchmarks: expected \"vector\", \"pi\" or kernel or command names (letters, "
         "digits, '-', '_'), each once, a blank between, found \"vector stream.csv\""},
        {"a shell that is not the one commands run through",
         "benchmarks: solver\nsizes: 1\nteams: 2\nruns: 5\ncommand: ./solver\ncommand shell: "
         "bash\n",
         "7: command shell: expected \"/bin/sh -c\" or \"cmd.exe /d /s /c\", found \"bash\""},
        {"no runs", "benchmarks: pi\nsizes: 1000\nteams: 2\nruns: 0\n",
         "5: runs: expected a whole number of at least 1, found \"0\""},
        {"a study without its runs", "benchmarks: pi\nsizes: 1000\nteams: 2\n",
         "2: a study without its \"runs\" line"},
        {"the study twice", study + "teams: 2:4\n",
         "6: a second \"teams\" line (the first is on line 4)"},
        {"a precision without its percent sign", study + "precision: +-5\nmax runs: 20\n",
         "6: precision: expected \"+-<percent>%\", above 0 and at most 100, found \"+-5\""},
        {"a precision of nothing", study + "precision: +-0%\nmax runs: 20\n",
         "6: precision: expected \"+-<percent>%\", above 0 and at most 100, found \"+-0%\""},
        {"a precision beyond 100%", study + "precision: +-150%\nmax runs: 20\n",
         "6: precision: expected \"+-<percent>%\", above 0 and at most 100, found \"+-150%\""},
        {"a precision without its cap", study + "precision: +-5%\n",
         "6: a \"precision\" line without its \"max runs\" line"},
        {"a cap without its precision", study + "max runs: 20\n",
         "6: a \"max runs\" line without its \"precision\" line"},
        {"a cache without its unit", "cache l2: 512, private\n",
         "2: cache l2: expected \"<size> KiB\" or \"size unknown\", then \", private\", \", "
         "shared by <processors>\" or \", sharing unknown\", found \"512, private\""},
        {"a cache shared by one", "cache l3: 512 KiB, shared by 0\n",
         "2: cache l3: expected \"<size> KiB\" or \"size unknown\", then \", private\", \", "
         "shared by <processors>\" or \", sharing unknown\", found \"512 KiB, shared by 0\""},
        {"no such cache level", "cache l2x: 512 KiB, private\n",
         "2: \"cache l2x\" names no cache: expected \"cache l<level>\", \"cache l<level>d\" or "
         "\"cache l<level>i\""},
        {"a date in words", "openmp date: November 2015\n",
         "2: openmp date: expected a whole number, found \"November 2015\""},
        {"two bindings", "binding: true\nbinding: false\n",
         "3: a second \"binding\" line (the first is on line 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        const std::filesystem::path file = scratch / "out_environment.txt";
        writeFile(file, "processors available: 2\n" + c.lines);
        try {
            readRunConditions(file);
            ADD_FAILURE() << "no error";
        } catch (const InputError& error) {
            // The whole message is compared, with the file's path and the line in front, so
            // rewording an error means changing the table above.
            EXPECT_EQ(error.what(), file.string() + ":" + c.error);
        }
    }
}

// Where the file records the study, the report counts the teams it asked for
// rather than those the fullest file shows: a study cut short in its first
// size is seen to be. An older file leaves the count to the files.
TEST(RunConditions, TheRecordedStudyTellsTheReportHowManyTeams) {
    struct Case {
        const char* name;
        std::string studyLines;
        std::string cutShort;  // "" when no note is due
    };
    // The fixture's files hold three team sizes. Teams 2:4 ask for those three and nothing is
    // missing; 2:5 asks for four, so size 100000 is reported with 3 of 4.
    const Case cases[] = {
        {"no study", "", ""},
        {"the files' teams",
         "benchmarks: vector pi\nsizes: 100000:300000:100000\nteams: 2:4\nruns: 5\n", ""},
        {"one team more than the files hold",
         "benchmarks: vector pi\nsizes: 100000:300000:100000\nteams: 2:5\nruns: 5\n",
         "out_vector.csv: size 100000 has 3 of the 4 team sizes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        copyReportFixture(scratch.path());
        // Written after the fixture is copied, so this version, with the study lines added, is the
        // one the report reads.
        writeFile(scratch / "out_environment.txt", fixtureEnvironment() + c.studyLines);
        const ReportInputs inputs = readReportInputs(scratch.path());
        // front() is evaluated only when the check fails, and then there is at least one problem
        // to show.
        EXPECT_TRUE(inputs.problems.empty()) << inputs.problems.front();
        // Other notes may be present and are not this test's concern, so only those that begin
        // with "cut short: " are gathered.
        std::string notes;
        for (const std::string& note : inputs.notes)
            if (note.rfind("cut short: ", 0) == 0) notes += note + "\n";
        if (c.cutShort.empty()) {
            EXPECT_EQ(notes, "");
        } else {
            EXPECT_NE(notes.find(c.cutShort), std::string::npos) << notes;
        }
    }
}

// Without runs to show which benchmarks were measured, the recorded study
// says: the file of a benchmark it never named is no loss.
TEST(RunConditions, TheRecordedStudyNamesTheBenchmarksMeasured) {
    struct Case {
        const char* name;
        std::string studyLines;
        bool piMissed;
    };
    // Only the vector file is copied below. With no study recorded, or with pi named in it, the
    // missing out_pi.csv is a problem; a study of vector alone makes its absence expected.
    const Case cases[] = {
        {"no study", "", true},
        {"vector alone", "benchmarks: vector\nsizes: 100000:300000:100000\nteams: 2:4\nruns: 5\n",
         false},
        {"both", "benchmarks: vector pi\nsizes: 100000:300000:100000\nteams: 2:4\nruns: 5\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        std::filesystem::copy_file(
            std::filesystem::path(OMP_SPEEDUP_TEST_DATA) / "report" / "out_vector.csv",
            scratch / "out_vector.csv");
        writeFile(scratch / "out_environment.txt", fixtureEnvironment() + c.studyLines);
        const ReportInputs inputs = readReportInputs(scratch.path());
        std::string problems;
        for (const std::string& problem : inputs.problems) problems += problem + "\n";
        // Compares two booleans, so it fails both when an expected problem is missing and when one
        // is raised without cause.
        EXPECT_EQ(problems.find("out_pi.csv") != std::string::npos, c.piMissed) << problems;
    }
}

}  // namespace
