// The settings the runtime reads only as it loads, given to a process of
// their own, change what its loop did: the placement record shows it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "harness/process_restart.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/subprocess.h"

namespace {

// The runtimes' variables a test's own environment may hold, which would
// change what the subject does.
const std::vector<std::string> placementVariables{
    "OMP_PROC_BIND", "OMP_PLACES",      "GOMP_CPU_AFFINITY", "KMP_AFFINITY", "KMP_HW_SUBSET",
    "OMP_SCHEDULE",  "OMP_NUM_THREADS", "OMP_THREAD_LIMIT",  "OMP_DYNAMIC",  "OMPSPEEDUP_BINDING"};

struct ThreadLine {
    int thread = -1;
    long long iterations = 0;
    int ranges = 0;
    long long first = -1;
    int place = -2;
    std::vector<int> allowed;
    std::vector<int> processors;
};

std::vector<int> numbersIn(const std::string& list) {
    std::vector<int> numbers;
    std::stringstream stream(list);
    std::string item;
    while (std::getline(stream, item, ','))
        if (!item.empty()) numbers.push_back(std::stoi(item));
    return numbers;
}

std::vector<ThreadLine> placementUnder(
    const std::vector<std::pair<std::string, std::string>>& set) {
    ScratchDirectory scratch;
    const ProcessSpec spec{PLACEMENT_SUBJECT_EXE, {}, scratch.path(), set, placementVariables};
    Subprocess subject(spec);
    const ProcessOutcome outcome = subject.wait(std::chrono::seconds(60));
    EXPECT_TRUE(outcome.exited && outcome.exitStatus == 0) << outcome.err;
    std::vector<ThreadLine> threads;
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
        ThreadLine thread;
        thread.thread = std::stoi(fields["thread"]);
        thread.iterations = std::stoll(fields["iterations"]);
        thread.ranges = std::stoi(fields["ranges"]);
        thread.first = std::stoll(fields["first"]);
        thread.place = std::stoi(fields["place"]);
        thread.allowed = numbersIn(fields["allowed"]);
        thread.processors = numbersIn(fields["processors"]);
        threads.push_back(thread);
    }
    return threads;
}

bool twoProcessorsHere() { return allowedProcessors().size() >= 2; }

// Bound, each thread of the team has a place of its own and may run on its
// place's processor only, where it was seen.
TEST(ThreadPlacement, BoundThreadsHoldAPlaceAndOneProcessorEach) {
    if (!twoProcessorsHere()) GTEST_SKIP() << "a team of two needs two processors to bind to";
    const std::vector<ThreadLine> threads = placementUnder({{"OMP_PROC_BIND", "true"}});
    ASSERT_EQ(threads.size(), 2u);
    for (const ThreadLine& thread : threads) {
        EXPECT_GE(thread.place, 0) << thread.thread;
        ASSERT_EQ(thread.allowed.size(), 1u) << thread.thread;
        EXPECT_EQ(thread.processors, thread.allowed) << thread.thread;
    }
    EXPECT_NE(threads[0].place, threads[1].place);
    EXPECT_NE(threads[0].allowed, threads[1].allowed);
}

// Unbound, no thread has a place, and each may run on every processor the
// process may.
TEST(ThreadPlacement, UnboundThreadsHoldNoPlaceAndEveryProcessor) {
    if (!twoProcessorsHere()) GTEST_SKIP() << "a team of two needs two processors to bind to";
    const std::vector<ThreadLine> threads = placementUnder({{"OMP_PROC_BIND", "false"}});
    ASSERT_EQ(threads.size(), 2u);
    for (const ThreadLine& thread : threads) {
        EXPECT_EQ(thread.place, -1) << thread.thread;
        EXPECT_EQ(thread.allowed, allowedProcessors()) << thread.thread;
    }
}

// OMP_SCHEDULE in a child's environment reaches its schedule(runtime) loop,
// as for a command measured under each schedule.
TEST(ThreadPlacement, TheScheduleOfTheEnvironmentDealsTheIterations) {
    const std::vector<ThreadLine> whole = placementUnder({{"OMP_SCHEDULE", "static"}});
    const std::vector<ThreadLine> dealt = placementUnder({{"OMP_SCHEDULE", "static,16"}});
    ASSERT_EQ(whole.size(), 2u);
    ASSERT_EQ(dealt.size(), 2u);
    EXPECT_EQ(whole[0].ranges, 1);
    EXPECT_EQ(whole[1].first, 50000);
    // 100000 elements make 6250 chunks of 16, dealt in turn.
    EXPECT_EQ(dealt[0].ranges, 3125);
    EXPECT_EQ(dealt[1].ranges, 3125);
    EXPECT_EQ(dealt[1].first, 16);
}

// The processor time of a team of two while its master sleeps 0.3 s.
double waitingCpuUnder(const std::string& policy) {
    ScratchDirectory scratch;
    const ProcessSpec spec{PLACEMENT_SUBJECT_EXE, {"--wait", "0.3"}, scratch.path(),
                           {{"OMP_WAIT_POLICY", policy}}, placementVariables};
    Subprocess subject(spec);
    const ProcessOutcome outcome = subject.wait(std::chrono::seconds(60));
    EXPECT_TRUE(outcome.exited && outcome.exitStatus == 0) << outcome.err;
    int nbThreads = 0;
    double idle = 0;
    double cpu = -1;
    EXPECT_EQ(std::sscanf(outcome.out.c_str(), "threads=%d idle=%lf cpu=%lf", &nbThreads, &idle,
                          &cpu),
              3)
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
    const double active = waitingCpuUnder("active");
    const double passive = waitingCpuUnder("passive");
    if (active < 0) GTEST_SKIP() << "the system keeps no processor time";
    EXPECT_GE(active, 0.25 * 0.3);
    EXPECT_GT(active, passive + 0.1 * 0.3);
}

}  // namespace
