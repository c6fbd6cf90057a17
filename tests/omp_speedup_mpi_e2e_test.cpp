// The real omp-speedup-mpi, started by mpirun with 1, 2 and 3 ranks on this
// machine, over shared memory and over TCP on the loopback interface.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/csv_lines.h"
#include "tests/support/result_file_checks.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/subprocess.h"

namespace {

namespace fs = std::filesystem;

const char* const vectorHeader = "ranks,nbThreads,size,executionTime,speedUp,efficacity";
const char* const piHeader = "ranks,nbThreads,nbPas,executionTime,speedUp,efficacity,pi";
const char* const runsHeader = "benchmark,ranks,size,nbThreads,run,seconds,grantedThreads,runId";

enum class Transport { sharedMemory, tcpOnLoopback };

struct Launch {
    int nbRanks;
    Transport transport = Transport::sharedMemory;
    std::vector<std::pair<std::string, std::string>> environment = {};
};

// mpirun refuses to start programs as root unless told twice that it may.
// More ranks than processors need leave to share them, and no binding; a
// thread that waits then sleeps instead of spinning on a processor another
// rank needs.
std::vector<std::pair<std::string, std::string>> environmentFor(const Launch& launch) {
    std::vector<std::pair<std::string, std::string>> environment = launch.environment;
    if (geteuid() == 0) {
        environment.emplace_back("OMPI_ALLOW_RUN_AS_ROOT", "1");
        environment.emplace_back("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1");
    }
    environment.emplace_back("OMP_WAIT_POLICY", "passive");
    // Open MPI leaves memory behind in components it has unloaded by the
    // end, where no suppression can name them: under AddressSanitizer its
    // memory errors are still caught, its leaks are not looked for.
    if (OMP_SPEEDUP_ADDRESS_SANITIZER) environment.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
    return environment;
}

std::vector<std::string> mpirunArguments(const Launch& launch,
                                         const std::vector<std::string>& arguments) {
    std::vector<std::string> all{"-n", std::to_string(launch.nbRanks), "--oversubscribe",
                                 "--bind-to", "none"};
    if (launch.transport == Transport::tcpOnLoopback) {
        // Open MPI leaves the loopback interface out of TCP unless told; no
        // other interface may carry the test's traffic.
        for (const char* argument : {"--mca", "btl", "tcp,self", "--mca", "btl_tcp_if_include",
                                     "lo", "--mca", "oob_tcp_if_include", "lo"})
            all.emplace_back(argument);
    }
    all.emplace_back(OMP_SPEEDUP_MPI_EXE);
    all.insert(all.end(), arguments.begin(), arguments.end());
    return all;
}

ProcessOutcome mpirunIn(const fs::path& directory, const Launch& launch,
                        const std::vector<std::string>& arguments) {
    return runProcess(ProcessSpec{OMP_SPEEDUP_MPIEXEC,
                                  mpirunArguments(launch, arguments),
                                  directory,
                                  environmentFor(launch),
                                  {}},
                      std::chrono::minutes(3));
}

// A process started on its own gets the same environment as one of a world.
ProcessOutcome aloneIn(const fs::path& directory, const std::vector<std::string>& arguments) {
    return runProcess(
        ProcessSpec{OMP_SPEEDUP_MPI_EXE, arguments, directory, environmentFor(Launch{1}), {}},
        std::chrono::minutes(2));
}

// The lines of standard error that are neither the environment block nor
// mpirun's own notices (framed by lines of dashes).
std::vector<std::string> programLines(const std::string& err) {
    std::vector<std::string> lines;
    for (const std::string& line : splitLines(err)) {
        // A stall depends on what else the machine runs, and several ranks'
        // teams on two processors wait for one often enough.
        if (line.find(" stalled: ") != std::string::npos) continue;
        if (line.rfind("omp-speedup-mpi", 0) == 0 && line != "omp-speedup-mpi environment:")
            lines.push_back(line);
    }
    return lines;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The ratio the row states against the one it implies: efficacity is the
// speed-up over every thread of every rank, each printed to six decimals.
void expectEfficacityOverAllThreads(const std::vector<std::string>& fields) {
    const double nbWorkers = std::stod(fields[0]) * std::stod(fields[1]);
    EXPECT_NEAR(std::stod(fields[5]), std::stod(fields[4]) / nbWorkers, 1e-6 + 1e-6 / nbWorkers);
}

struct StudyCase {
    const char* name;
    Launch launch;
};

void PrintTo(const StudyCase& c, std::ostream* out) { *out << c.name; }

class OmpSpeedupMpi : public ::testing::TestWithParam<StudyCase> {};

// Every rank checks its block of the vector sum against a serial sum and the
// run fails if any element differs: status 0 says they all held. The files
// are the root's alone, a row per size and team, pi right in every row.
TEST_P(OmpSpeedupMpi, StudyOverRanksWritesWholeCheckedRows) {
    const StudyCase& c = GetParam();
    const int nbRanks = c.launch.nbRanks;
    ScratchDirectory scratch;
    const std::vector<int> sizes{1000, 100003};
    const std::vector<int> teams{1, 2};
    const ProcessOutcome outcome =
        mpirunIn(scratch.path(), c.launch,
                 {"--sizes", "1000,100003", "--threads", "1,2", "--runs", "2", "--out", "results"});
    ASSERT_FALSE(outcome.timedOut);
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(programLines(outcome.err), std::vector<std::string>{});

    const fs::path results = scratch / "results";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(results))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"out_environment.txt", "out_mpi_pi.csv",
                                               "out_mpi_runs.csv", "out_mpi_vector.csv"}));

    const std::regex vectorRow(R"(\d+,\d+,\d+,\d+\.\d{6},\d+\.\d{6},\d+\.\d{6})");
    const std::regex piRow(R"(\d+,\d+,\d+,\d+\.\d{6},\d+\.\d{6},\d+\.\d{6},3\.141593)");
    for (const auto& [file, header, row] :
         {std::make_tuple("out_mpi_vector.csv", vectorHeader, &vectorRow),
          std::make_tuple("out_mpi_pi.csv", piHeader, &piRow)}) {
        SCOPED_TRACE(file);
        const auto lines = readLines(results / file);
        ASSERT_EQ(lines.size(), 1 + sizes.size() * teams.size());
        EXPECT_EQ(lines[0], header);
        std::size_t i = 1;
        for (const int size : sizes) {
            for (const int nbThreads : teams) {
                EXPECT_TRUE(std::regex_match(lines[i], *row)) << lines[i];
                const auto fields = splitFields(lines[i]);
                EXPECT_EQ(fields[0], std::to_string(nbRanks));
                EXPECT_EQ(fields[1], std::to_string(nbThreads));
                EXPECT_EQ(fields[2], std::to_string(size));
                expectEfficacityOverAllThreads(fields);
                ++i;
            }
        }
    }

    // Per benchmark and size: the root's two serial runs (1 rank, no team),
    // then two runs of every rank per team.
    const auto runs = readLines(results / "out_mpi_runs.csv");
    ASSERT_EQ(runs.size(), 1 + 2 * sizes.size() * (1 + teams.size()) * 2);
    EXPECT_EQ(runs[0], runsHeader);
    std::size_t i = 1;
    for (const char* benchmark : {"vector", "pi"}) {
        for (const int size : sizes) {
            for (const int nbThreads : {0, 1, 2}) {
                for (const char* run : {"1", "2"}) {
                    const auto fields = splitFields(runs[i++]);
                    ASSERT_EQ(fields.size(), 8u);
                    EXPECT_EQ(fields[0], benchmark);
                    EXPECT_EQ(fields[1], std::to_string(nbThreads == 0 ? 1 : nbRanks));
                    EXPECT_EQ(fields[2], std::to_string(size));
                    EXPECT_EQ(fields[3], std::to_string(nbThreads));
                    EXPECT_EQ(fields[4], run);
                    EXPECT_GT(std::stod(fields[5]), 0.0);
                }
            }
        }
    }

    // The conditions name the world the figures come from.
    const std::string environment = readFile(results / "out_environment.txt");
    EXPECT_NE(environment.find("\nranks: " + std::to_string(nbRanks) + "\n"), std::string::npos);
    EXPECT_NE(environment.find("\nbarrier cost: "), std::string::npos);
    EXPECT_NE(environment.find("\nreduce cost: "), std::string::npos);
    const auto console = splitLines(outcome.out);
    ASSERT_EQ(console.size(), sizes.size() * teams.size());
    EXPECT_EQ(console[0].rfind("Ranks=" + std::to_string(nbRanks) + " Threads=1 Pas=1000 ", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Launches, OmpSpeedupMpi,
    ::testing::Values(StudyCase{"OneRank", {1}}, StudyCase{"TwoRanks", {2}},
                      StudyCase{"ThreeRanks", {3}},
                      StudyCase{"OneRankOverTcp", {1, Transport::tcpOnLoopback}},
                      StudyCase{"TwoRanksOverTcp", {2, Transport::tcpOnLoopback}},
                      StudyCase{"ThreeRanksOverTcp", {3, Transport::tcpOnLoopback}}),
    [](const ::testing::TestParamInfo<StudyCase>& info) { return info.param.name; });

// A study over rank counts is a series of runs into the same files: the
// first creates them, the others add their rows under the one header.
TEST(OmpSpeedupMpiSeries, AppendAddsRowsOfFurtherRankCounts) {
    ScratchDirectory scratch;
    const std::vector<std::string> study{"--benchmark", "pi",  "--sizes", "1000",
                                         "--threads",   "1,2", "--runs",  "1"};
    ASSERT_EQ(mpirunIn(scratch.path(), {1}, study).exitStatus, 0);
    std::vector<std::string> appending = study;
    appending.emplace_back("--append");
    ASSERT_EQ(mpirunIn(scratch.path(), {2}, appending).exitStatus, 0);
    ASSERT_EQ(mpirunIn(scratch.path(), {3}, appending).exitStatus, 0);

    const auto lines = readLines(scratch / "out_mpi_pi.csv");
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], piHeader);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto fields = splitFields(lines[i]);
        EXPECT_EQ(fields[0], std::to_string(1 + (i - 1) / 2));
        EXPECT_EQ(fields[1], std::to_string(1 + (i - 1) % 2));
    }
    // Three runs, three runs of rows in out_mpi_runs.csv, three blocks of
    // conditions.
    EXPECT_EQ(readLines(scratch / "out_mpi_runs.csv").size(), 1u + 3 * 3);
    EXPECT_EQ(occurrences(readFile(scratch / "out_environment.txt"), "\nrun id: "), 3u);
    EXPECT_EQ(readFile(scratch / "out_environment.txt").rfind("start time: ", 0), 0u);

    // Without --append the files start again.
    ASSERT_EQ(mpirunIn(scratch.path(), {2}, study).exitStatus, 0);
    EXPECT_EQ(readLines(scratch / "out_mpi_pi.csv").size(), 3u);
}

// Misuse is found on every rank alike, or by the root alone for the files:
// one message, status 2 from mpirun, nothing written or changed.
TEST(OmpSpeedupMpiMisuse, OneMessageFromTheRootAndNothingWritten) {
    struct MisuseCase {
        const char* description;
        std::vector<std::string> arguments;
        const char* existingPiFile;  // nullptr: the directory is empty
        std::string message;
    };
    const MisuseCase cases[] = {
        {"a team of 0",
         {"--threads", "0"},
         nullptr,
         "omp-speedup-mpi: --threads: team 0 is below 1"},
        {"an unknown option",
         {"--ranks", "2"},
         nullptr,
         "omp-speedup-mpi: unknown option \"--ranks\""},
        {"appending to another layout",
         {"--benchmark", "pi", "--sizes", "1000", "--append"},
         "nbThreads,nbPas,executionTime,speedUp,efficacity,realEfficacity,pi\n",
         "omp-speedup-mpi: --append: out_mpi_pi.csv does not start with the header "
         "\"ranks,nbThreads,nbPas,executionTime,speedUp,efficacity,pi\": its rows are not this "
         "program's to add to"},
        {"--json naming a result file",
         {"--json", "out_mpi_vector.csv"},
         nullptr,
         "omp-speedup-mpi: --json: out_mpi_vector.csv is the result file out_mpi_vector.csv of "
         "the current directory"},
        {"appending to a row cut short",
         {"--benchmark", "pi", "--sizes", "1000", "--append"},
         "ranks,nbThreads,nbPas,executionTime,speedUp,efficacity,pi\n1,2,1000,0.0000",
         "omp-speedup-mpi: --append: out_mpi_pi.csv ends in a line without its line end (a run "
         "cut short while writing it): adding to it would merge two lines"},
    };
    for (const MisuseCase& c : cases) {
        SCOPED_TRACE(c.description);
        ScratchDirectory scratch;
        if (c.existingPiFile != nullptr) {
            std::ofstream(scratch / "out_mpi_pi.csv") << c.existingPiFile;
        }
        const ProcessOutcome outcome = mpirunIn(scratch.path(), {2}, c.arguments);
        ASSERT_FALSE(outcome.timedOut);
        EXPECT_EQ(outcome.exitStatus, 2);
        EXPECT_EQ(programLines(outcome.err), std::vector<std::string>{c.message});
        EXPECT_EQ(occurrences(outcome.err, "usage: mpirun"), 1u);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(scratch.path()))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, c.existingPiFile == nullptr ? std::vector<std::string>{}
                                                    : std::vector<std::string>{"out_mpi_pi.csv"});
        if (c.existingPiFile != nullptr) {
            EXPECT_EQ(readFile(scratch / "out_mpi_pi.csv"), c.existingPiFile);
        }
    }
}

// Every rank sees --version; the root alone answers it, once, and nothing is
// measured or written.
TEST(OmpSpeedupMpiVersion, TheRootAloneAnswersOnce) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome = mpirunIn(scratch.path(), {2}, {"--version"});
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(splitLines(outcome.out),
              std::vector<std::string>{std::string("omp-speedup-mpi ") + OMP_SPEEDUP_VERSION});
    EXPECT_TRUE(fs::is_empty(scratch.path()));
}

// Under Slurm each rank's node is the name its node daemon gives it
// (SLURMD_NODENAME): the root records them all, in rank order.
TEST(OmpSpeedupMpiNodes, EachRanksSchedulerNodeIsRecorded) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome =
        mpirunIn(scratch.path(), {2, Transport::sharedMemory, {{"SLURMD_NODENAME", "nodeA"}}},
                 {"--benchmark", "pi", "--sizes", "1000", "--threads", "1", "--runs", "1"});
    ASSERT_FALSE(outcome.timedOut);
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    std::vector<std::string> nodeLines;
    for (const std::string& line : readLines(scratch / "out_environment.txt"))
        if (line.rfind("rank nodes: ", 0) == 0) nodeLines.push_back(line);
    EXPECT_EQ(nodeLines, std::vector<std::string>{"rank nodes: nodeA nodeA"});
}

// The JSON file is the root's, named from the directory mpirun started in:
// every timed run of the study, and its median, under names that carry the
// rank count, so that two rank counts never pass for each other.
TEST(OmpSpeedupMpiJson, TheRootWritesEveryRunUnderNamesWithItsRanks) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome = mpirunIn(scratch.path(), {2},
                                            {"--sizes", "1000,2000", "--threads", "1,2", "--runs",
                                             "3", "--out", "results", "--json", "study.json"});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    ASSERT_TRUE(fs::exists(scratch / "study.json"));
    EXPECT_FALSE(fs::exists(scratch / "results" / "study.json"));
    // Debian's Python reads it; one line per entry: its name and run type.
    const ProcessOutcome listed =
        runProcess(ProcessSpec{"/usr/bin/python3",
                               {"-c",
                                "import json,sys\n"
                                "for b in json.load(open(sys.argv[1]))['benchmarks']:\n"
                                "    print(b['name'], b['run_type'])",
                                "study.json"},
                               scratch.path(),
                               {},
                               {}},
                   std::chrono::minutes(1));
    ASSERT_EQ(listed.exitStatus, 0) << listed.err;
    std::vector<std::string> expected;
    for (const char* benchmark : {"vector", "pi"}) {
        for (const char* size : {"1000", "2000"}) {
            for (const char* measurement : {"serial", "threads:1", "threads:2"}) {
                const std::string name =
                    std::string(benchmark) + "/ranks:2/size:" + size + "/" + measurement;
                for (int run = 0; run < 3; ++run) expected.push_back(name + " iteration");
                expected.push_back(name + "_median aggregate");
            }
        }
    }
    EXPECT_EQ(splitLines(listed.out), expected);
}

// A precision no run reaches: every measurement takes its runs, reaches the
// cap, and is taken up once more at the end, on every rank alike (a rank left
// out would hang the others at a barrier). The revisit's runs are numbered on
// from the first turn's, each revisited cell appends a row that supersedes its
// first, and the report reads the files. The sizes keep a run long enough
// that its runs cannot all tie on the clock's tick: an interval of width zero
// would settle even this precision.
TEST(OmpSpeedupMpiSettling, UnsettledMeasurementsAreRevisitedOnEveryRankAndNamed) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome = mpirunIn(
        scratch.path(), {2},
        {"--benchmark", "pi", "--sizes", "100000,200000", "--threads", "1,2", "--runs", "5",
         "--precision", "0.0001", "--max-runs", "7", "--out", "results", "--json", "study.json"});
    ASSERT_FALSE(outcome.timedOut);
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    const std::vector<std::string> named = programLines(outcome.err);
    ASSERT_EQ(named.size(), 2u * 3u) << outcome.err;
    EXPECT_EQ(named[0].rfind("omp-speedup-mpi: pi/ranks:2/size:100000/serial did not settle: ", 0),
              0u);
    EXPECT_NE(named[0].find(" after 14 runs (asked +-0.0001%)"), std::string::npos) << named[0];
    EXPECT_EQ(named[5].rfind("omp-speedup-mpi: pi/ranks:2/size:200000/threads:2 did not settle", 0),
              0u);

    const fs::path results = scratch / "results";
    // The first turn's four rows; then per size, each cell again on the
    // revisited serial median at once, and again after its own revisit.
    const auto rows = readLines(results / "out_mpi_pi.csv");
    ASSERT_EQ(rows.size(), 1u + 4u + 2u * (2u + 2u));
    for (std::size_t i = 0; i < 8; ++i) {
        const auto first = splitFields(rows[1 + (i / 4) * 2 + i % 2]);
        const auto again = splitFields(rows[5 + i]);
        EXPECT_EQ(std::vector<std::string>(first.begin(), first.begin() + 3),
                  std::vector<std::string>(again.begin(), again.begin() + 3));
        // The estimate is the mean over the runs taken, more than --runs.
        EXPECT_EQ(first[6], "3.141593");
        EXPECT_EQ(again[6], "3.141593");
    }
    // Per size: serial, team 1, team 2 with runs 1..7, then the same three
    // measurements again with runs 8..14.
    const auto runs = readLines(results / "out_mpi_runs.csv");
    ASSERT_EQ(runs.size(), 1u + 2u * 3u * 14u);
    std::size_t line = 1;
    for (const int turn : {0, 1}) {
        for (const char* size : {"100000", "200000"}) {
            for (const char* nbThreads : {"0", "1", "2"}) {
                for (int run = 1; run <= 7; ++run) {
                    const auto fields = splitFields(runs[line++]);
                    ASSERT_EQ(fields.size(), 8u);
                    EXPECT_EQ(fields[2], size);
                    EXPECT_EQ(fields[3], nbThreads);
                    EXPECT_EQ(fields[4], std::to_string(turn * 7 + run));
                }
            }
        }
    }
    // The JSON file holds each measurement once, with the runs of both turns,
    // and marks the six unsettled.
    const std::string json = readFile(scratch / "study.json");
    EXPECT_EQ(occurrences(json, "\"run_type\": \"iteration\""), 6u * 14u);
    EXPECT_EQ(occurrences(json, "\"name\": \"pi/ranks:2/size:100000/serial_median\""), 1u);
    EXPECT_EQ(occurrences(json, "\"unsettled\": 1"), 6u) << json;
    const ProcessOutcome report =
        runProcess(ProcessSpec{OMP_SPEEDUP_REPORT_EXE, {"results"}, scratch.path(), {}, {}},
                   std::chrono::minutes(1));
    EXPECT_EQ(report.exitStatus, 0) << report.err;
}

// The record of the conditions in the directory, before anything is
// written: a single-process study's is not the rank study's to replace, and
// one cut short is not to be added to.
TEST(OmpSpeedupMpiFiles, TheRecordOfConditionsFoundIsLeftAsItWas) {
    struct Case {
        const char* description;
        std::string record;
        bool append;
        int exitStatus;
        std::string message;
    };
    const std::string sweepRecord = "start time: 2026-11-02T14:05:09Z\nprocessors available: 8\n";
    const Case cases[] = {
        {"a single-process study's", sweepRecord, false, 1,
         "omp-speedup-mpi: out_environment.txt records the conditions of a single-process "
         "study, whose rows this rank study would leave without them: run it in another "
         "directory"},
        {"a rank study's, cut short", sweepRecord + "ranks: 1\nrank hosts: a", true, 2,
         "omp-speedup-mpi: --append: out_environment.txt ends in a line without its line end (a "
         "run cut short while writing it): adding to it would merge two lines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        ScratchDirectory scratch;
        std::ofstream(scratch / "out_environment.txt", std::ios::binary) << c.record;
        std::vector<std::string> arguments{"--benchmark", "pi", "--sizes", "1000", "--runs", "1"};
        if (c.append) arguments.emplace_back("--append");
        const ProcessOutcome outcome = aloneIn(scratch.path(), arguments);
        ASSERT_FALSE(outcome.timedOut);
        EXPECT_EQ(outcome.exitStatus, c.exitStatus);
        const auto lines = programLines(outcome.err);
        ASSERT_GE(lines.size(), 2u) << outcome.err;
        EXPECT_EQ(lines[1], c.message);
        EXPECT_EQ(readFile(scratch / "out_environment.txt"), c.record);
        EXPECT_FALSE(fs::exists(scratch / "out_mpi_pi.csv"));
    }
}

// Started on its own, it is a world of one, and says so.
TEST(OmpSpeedupMpiAlone, RunsAsOneRankAndSaysSo) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome = aloneIn(scratch.path(), {"--benchmark", "pi", "--sizes", "1000",
                                                            "--threads", "1,2", "--runs", "1"});
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(programLines(outcome.err),
              std::vector<std::string>{"omp-speedup-mpi: not started by mpirun, mpiexec or srun: "
                                       "the study runs as a single rank"});
    const auto lines = readLines(scratch / "out_mpi_pi.csv");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].rfind("1,1,1000,", 0), 0u);
    EXPECT_EQ(lines[2].rfind("1,2,1000,", 0), 0u);
}

// mpirun -n 1 binds its one rank to one core: the program sees one processor,
// and says that the others stay idle; unbound, it sees them all and says
// nothing.
TEST(OmpSpeedupMpiBinding, ARankBoundToFewerProcessorsThanTheMachineHasSaysSo) {
    const int machine = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    if (machine < 2) GTEST_SKIP() << "one processor: binding leaves none idle";
    for (const bool bound : {true, false}) {
        SCOPED_TRACE(bound ? "bound to a core" : "unbound");
        ScratchDirectory scratch;
        std::vector<std::string> arguments{"-n",
                                           "1",
                                           "--bind-to",
                                           bound ? "core" : "none",
                                           OMP_SPEEDUP_MPI_EXE,
                                           "--benchmark",
                                           "pi",
                                           "--sizes",
                                           "1000",
                                           "--runs",
                                           "1"};
        const ProcessOutcome outcome = runProcess(
            ProcessSpec{
                OMP_SPEEDUP_MPIEXEC, arguments, scratch.path(), environmentFor(Launch{1}), {}},
            std::chrono::minutes(2));
        ASSERT_FALSE(outcome.timedOut);
        EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
        const std::vector<std::string> expected =
            bound ? std::vector<std::string>{"omp-speedup-mpi: rank 0 may run on 1 of this "
                                             "machine's " +
                                             std::to_string(machine) +
                                             " processors (its launcher bound it), so its teams "
                                             "stay within it and " +
                                             std::to_string(machine - 1) +
                                             (machine == 2 ? " stays" : " stay") +
                                             " idle: bind each rank to more cores, as make "
                                             "run-mpi does (--map-by slot:PE=N --bind-to core)"}
                  : std::vector<std::string>{};
        EXPECT_EQ(programLines(outcome.err), expected);
    }
}

// The process of a given rank of the run whose environment carries the mark.
pid_t rankProcess(const std::string& mark, int rank) {
    const std::string wantedMark = "OMP_SPEEDUP_TEST_MARK=" + mark;
    const std::string wantedRank = "OMPI_COMM_WORLD_RANK=" + std::to_string(rank);
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        bool hasMark = false;
        bool hasRank = false;
        for (std::string variable; std::getline(environ, variable, '\0');) {
            hasMark = hasMark || variable == wantedMark;
            hasRank = hasRank || variable == wantedRank;
        }
        if (hasMark && hasRank) return static_cast<pid_t>(std::stol(name));
    }
    return 0;
}

// A rank killed mid-study fails the whole run, and the root's files end on
// whole rows.
TEST(OmpSpeedupMpiFaults, AKilledRankFailsTheRunAndLeavesWholeRows) {
    ScratchDirectory scratch;
    const Launch launch{
        2, Transport::sharedMemory, {{"OMP_SPEEDUP_TEST_MARK", scratch.path().string()}}};
    Subprocess run(ProcessSpec{
        OMP_SPEEDUP_MPIEXEC,
        mpirunArguments(launch, {"--benchmark", "pi", "--sizes", "100000:100000000:100000",
                                 "--threads", "1", "--runs", "3"}),
        scratch.path(),
        environmentFor(launch),
        {}});
    ASSERT_TRUE(run.waitForOutput("Pas=300000 ", std::chrono::minutes(1))) << run.outputSoFar();
    const pid_t rank1 = rankProcess(scratch.path().string(), 1);
    ASSERT_NE(rank1, 0);
    ASSERT_EQ(::kill(rank1, SIGKILL), 0);
    const ProcessOutcome outcome = run.wait(std::chrono::minutes(1));
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_TRUE(!outcome.exited || outcome.exitStatus != 0);
    expectWholeRows(scratch / "out_mpi_pi.csv", 7);
    expectWholeRows(scratch / "out_mpi_runs.csv", 8);
    EXPECT_GE(readLines(scratch / "out_mpi_pi.csv").size(), 4u);
}

}  // namespace
