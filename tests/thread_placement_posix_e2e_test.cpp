// The settings the runtime reads only as it loads, given to a process of
// their own, change what its loop did: the placement record shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "benchmarks/placement_record.h"
#include "harness/platform_info.h"
#include "harness/process_restart.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/subprocess.h"

namespace {

// The runtimes' variables a test's own environment may hold, which would
// change what the subject does.
const std::vector<std::string> placementVariables{
    "OMP_PROC_BIND", "OMP_PLACES",      "GOMP_CPU_AFFINITY", "KMP_AFFINITY", "KMP_HW_SUBSET",
    "OMP_SCHEDULE",  "OMP_NUM_THREADS", "OMP_THREAD_LIMIT",  "OMP_DYNAMIC",  "OMPSPEEDUP_BINDING"};

std::vector<int> numbersIn(const std::string& list) {
    std::vector<int> numbers;
    std::stringstream stream(list);
    std::string item;
    while (std::getline(stream, item, ','))
        if (!item.empty()) numbers.push_back(std::stoi(item));
    return numbers;
}

PlacementRecord placementUnder(const std::vector<std::pair<std::string, std::string>>& set) {
    ScratchDirectory scratch;
    const ProcessSpec spec{PLACEMENT_SUBJECT_EXE, {}, scratch.path(), set, placementVariables};
    Subprocess subject(spec);
    const ProcessOutcome outcome = subject.wait(std::chrono::seconds(60));
    EXPECT_TRUE(outcome.exited && outcome.exitStatus == 0) << outcome.err;
    PlacementRecord record;
    std::stringstream lines(outcome.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::map<std::string, std::string> fields;
        std::stringstream words(line);
        std::string word;
        while (words >> word) {
            const std::string::size_type equals = word.find('=');
            fields[word.substr(0, equals)] = word.substr(equals + 1);
        }
        ThreadPlacement thread;
        thread.thread = std::stoi(fields["thread"]);
        thread.nbIterations = std::stoll(fields["iterations"]);
        thread.nbRanges = std::stoi(fields["ranges"]);
        thread.firstIteration = std::stoll(fields["first"]);
        thread.place = std::stoi(fields["place"]);
        thread.allowedProcessors = numbersIn(fields["allowed"]);
        thread.processors = numbersIn(fields["processors"]);
        record.threads.push_back(thread);
    }
    record.nbThreads = static_cast<int>(record.threads.size());
    return record;
}

bool twoProcessorsHere() { return allowedProcessors().size() >= 2; }

// What a runtime does with a setting is its own: these tests hold libgomp to
// what it does, a place of one processor for each bound thread, no place for
// an unbound one, an active waiter spinning as long as it waits. LLVM's
// runtime, on a virtual machine of 2 processors, left bound threads on both
// processors, named place 0 for unbound ones and let an active waiter sleep
// within 0.3 s; the records say so, and the report says nothing changed.
bool runtimeIsLibgomp() { return openmpRuntimeName().rfind("libgomp", 0) == 0; }

// Bound, each thread of the team has a place of its own and may run on its
// place's processor only, where it was seen.
TEST(ThreadPlacement, BoundThreadsHoldAPlaceAndOneProcessorEach) {
    if (!twoProcessorsHere()) GTEST_SKIP() << "a team of two needs two processors to bind to";
    if (!runtimeIsLibgomp()) GTEST_SKIP() << openmpRuntimeName() << " places threads its own way";
    const PlacementRecord bound = placementUnder({{"OMP_PROC_BIND", "true"}});
    const std::vector<ThreadPlacement>& threads = bound.threads;
    ASSERT_EQ(threads.size(), 2u);
    for (const ThreadPlacement& thread : threads) {
        EXPECT_GE(thread.place, 0) << thread.thread;
        ASSERT_EQ(thread.allowedProcessors.size(), 1u) << thread.thread;
        EXPECT_EQ(thread.processors, thread.allowedProcessors) << thread.thread;
    }
    EXPECT_NE(threads[0].place, threads[1].place);
    EXPECT_NE(threads[0].allowedProcessors, threads[1].allowedProcessors);
    EXPECT_TRUE(placesDiffer(bound, placementUnder({{"OMP_PROC_BIND", "false"}})));
    EXPECT_FALSE(placesDiffer(bound, placementUnder({{"OMP_PROC_BIND", "true"}})));
}

// Unbound, no thread has a place, and each may run on every processor the
// process may.
TEST(ThreadPlacement, UnboundThreadsHoldNoPlaceAndEveryProcessor) {
    if (!twoProcessorsHere()) GTEST_SKIP() << "a team of two needs two processors to bind to";
    const PlacementRecord unbound = placementUnder({{"OMP_PROC_BIND", "false"}});
    ASSERT_EQ(unbound.threads.size(), 2u);
    for (const ThreadPlacement& thread : unbound.threads) {
        if (runtimeIsLibgomp()) {
            EXPECT_EQ(thread.place, -1) << thread.thread;
        }
        EXPECT_EQ(thread.allowedProcessors, allowedProcessors()) << thread.thread;
    }
}

// OMP_SCHEDULE in a child's environment reaches its schedule(runtime) loop,
// as for a command measured under each schedule.
TEST(ThreadPlacement, TheScheduleOfTheEnvironmentDealsTheIterations) {
    const PlacementRecord whole = placementUnder({{"OMP_SCHEDULE", "static"}});
    const PlacementRecord dealt = placementUnder({{"OMP_SCHEDULE", "static,16"}});
    ASSERT_EQ(whole.threads.size(), 2u);
    ASSERT_EQ(dealt.threads.size(), 2u);
    EXPECT_EQ(whole.threads[0].nbRanges, 1);
    EXPECT_EQ(whole.threads[1].firstIteration, 50000);
    // 100000 elements make 6250 chunks of 16, dealt in turn.
    EXPECT_EQ(dealt.threads[0].nbRanges, 3125);
    EXPECT_EQ(dealt.threads[1].nbRanges, 3125);
    EXPECT_EQ(dealt.threads[1].firstIteration, 16);
    EXPECT_TRUE(sharesDiffer(whole, dealt));
}

// The processor time of a team of two while its master sleeps 0.3 s.
double waitingCpuUnder(const std::string& policy) {
    ScratchDirectory scratch;
    const ProcessSpec spec{PLACEMENT_SUBJECT_EXE,
                           {"--wait", "0.3"},
                           scratch.path(),
                           {{"OMP_WAIT_POLICY", policy}},
                           placementVariables};
    Subprocess subject(spec);
    const ProcessOutcome outcome = subject.wait(std::chrono::seconds(60));
    EXPECT_TRUE(outcome.exited && outcome.exitStatus == 0) << outcome.err;
    int nbThreads = 0;
    double idle = 0;
    double cpu = -1;
    EXPECT_EQ(
        std::sscanf(outcome.out.c_str(), "threads=%d idle=%lf cpu=%lf", &nbThreads, &idle, &cpu), 3)
        << outcome.out;
    EXPECT_EQ(nbThreads, 2);
    EXPECT_GE(idle, 0.3);
    return cpu;
}

// An active wait spins through the master's sleep, a passive one sleeps too.
// The bound leaves a busy machine three quarters of the spinning thread's
// processor.
TEST(ThreadPlacement, AnActiveWaitUsesTheProcessorThatAPassiveOneLeaves) {
    if (!twoProcessorsHere()) GTEST_SKIP() << "a spinning thread needs a processor of its own";
    if (!runtimeIsLibgomp()) GTEST_SKIP() << openmpRuntimeName() << " waits its own way";
    // A busy machine (the tests run beside one another) may keep the spinning
    // thread off its processor for most of the sleep: the best of three
    // tries stands for what the policy does.
    double active = waitingCpuUnder("active");
    for (int attempt = 1; attempt < 3 && active >= 0 && active < 0.25 * 0.3; ++attempt)
        active = std::max(active, waitingCpuUnder("active"));
    const double passive = waitingCpuUnder("passive");
    if (active < 0) GTEST_SKIP() << "the system keeps no processor time";
    EXPECT_GE(active, 0.25 * 0.3);
    EXPECT_GT(active, passive + 0.1 * 0.3);
}

}  // namespace
