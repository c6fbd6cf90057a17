// Which limit binds a size's best team: one small fixture per limit.
#include "report/analysis/limit_model.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "report/analysis/speedup_analysis.h"
#include "report/input/measured_limits.h"

namespace {

// Five runs of a cell: `nbFar` of them more than a quarter from the median.
RunSpread runsOf(double centralTime, double fastest, double slowest, int nbFar = 0) {
    RunSpread spread;
    spread.fastest = fastest;
    spread.slowest = slowest;
    spread.centralTime = centralTime;
    spread.nbRuns = 5;
    spread.fewestGranted = 0;
    // Set by hand, not worked out from the times given, so a case can claim far runs without
    // listing five times.
    spread.nbFarFromCentre = nbFar;
    return spread;
}

// Speed-ups rather than times, so that a case can be read against the ideal; resultsOf() turns
// them into times. slowestSpeedUp belongs to the cell's slowest run and is therefore the lowest of
// its speed-ups.
struct Cell {
    int nbThreads;
    double speedUp;
    int nbFar;  // runs far from the median
    double slowestSpeedUp;
};

// One size, its serial time, its cells with five close runs each.
BenchmarkResults resultsOf(const char* name, int size, double serialTime,
                           const std::vector<Cell>& cells, int nbFarSerial = 0) {
    // The serial runs lie within 2% of their median, so a case counts them as disturbed only
    // through nbFarSerial.
    BenchmarkResults r;
    r.name = name;
    r.serialRuns[size] = runsOf(serialTime, serialTime * 0.98, serialTime * 1.02, nbFarSerial);
    for (const Cell& c : cells) {
        // A speed-up is serial over parallel time, so 0.5 ms at 2.50 gives a median of 0.2 ms.
        const double time = serialTime / c.speedUp;
        r.measurements.push_back(Measurement{c.nbThreads, size, time, c.speedUp, 0});
        // The slowest time comes from the slowest speed-up: 0.5 ms at 1.9 is about 0.263 ms. That
        // single value decides whether every run of the cell beat an ideal of 2.00, which the
        // caches cases depend on.
        r.runs[{size, c.nbThreads}] =
            runsOf(time, time * 0.98, serialTime / c.slowestSpeedUp, c.nbFar);
    }
    return r;
}

// Takes the results by value, so the flag is set on a copy and a resultsOf() call can be wrapped
// in place.
BenchmarkResults ownKernel(BenchmarkResults results) {
    results.ownKernel = true;
    return results;
}

// A region with a reduction (pi's) costs twice the one without (the vector's).
MeasuredLimits measured(double reductionMicroseconds) {
    // The region costs are in microseconds, while the run times of the fixtures are in seconds.
    // Both costs are the same for teams of 1 to 4, so a case changes only the one figure it
    // passes.
    MeasuredLimits m;
    for (int team = 1; team <= 4; ++team) {
        m.forkJoinLoop[team] = reductionMicroseconds / 2;
        m.forkJoinReduction[team] = reductionMicroseconds;
    }
    // Bandwidth in GB/s by vector size, then by team. At the smaller size two threads reach 1.30
    // times one thread's rate, at the larger 9.0 / 8.0 = 1.125, which the texts print as 1.12.
    m.bandwidth[1000000] = {{1, 10.0}, {2, 13.0}, {3, 13.5}, {4, 14.0}};
    m.bandwidth[89478485] = {{1, 8.0}, {2, 9.0}, {3, 9.0}, {4, 9.0}};
    return m;
}

// Level, kind and size in KiB come first in each entry. The 2048 KiB second level is about 2.1 MB,
// placed so that half of a 3 MB vector job fits one core and the whole does not.
const std::vector<CacheLevel> twoMegabyteL2{
    {1, 'd', 48, 1, ""}, {2, 'u', 2048, 1, ""}, {3, 'u', 32768, 0, ""}};

// An empty `limits` stands for a report made without out_limits.csv. `unbound` chooses which ideal
// a speed-up is held against, and `words` is the full text expected, figures and rounding
// included.
struct Case {
    const char* name;
    BenchmarkResults results;
    std::optional<MeasuredLimits> limits;
    std::vector<CacheLevel> caches;
    bool unbound;
    Limit expected;
    std::string words;
};

// Many cases come in pairs that differ in one input and so show where one limit gives way to the
// next: region costs of 19.8 and 20.2 µs, one run far off or two, a slowest run above the ideal or
// below it. Where no other limit is shown to bind, the answer is the processors. A speed-up above
// the ideal is either explained by the caches or called disturbed.
TEST(LimitModel, NamesTheLimitThatBindsTheBestTeam) {
    // Run times are in seconds, so 0.030 * ms is 30 µs.
    const double ms = 1e-3;
    // The fork/join cases rest on a parallel time of 30 µs / 1.5 = 20 µs. A 4 µs region is 20% of
    // it, and the ideal with that cost is 30 / (30 / 2 + 4) = 1.58. A region of 1.9 µs is 9.5% and
    // too small to be named. The vector's region has no reduction and costs half the figure
    // passed: 2 µs of 10 µs, giving 12 / (6 + 2) = 1.50.
    const Case cases[] = {
        {"only oversubscribed: 3 threads on 2 processors",
         resultsOf("pi", 1000000, 4 * ms, {{2, 1.40, 0, 1.3}, {3, 1.45, 0, 1.4}}), measured(1.0),
         twoMegabyteL2, false, Limit::processors,
         "processors: 1.45 against the ideal p/ceil(p/P) 1.50 of 3 threads on 2 processors"},
        {"fork/join: 4 us of a 20 us region",
         resultsOf("pi", 10000, 0.030 * ms, {{2, 1.5, 0, 1.45}}), measured(4.0), twoMegabyteL2,
         false, Limit::forkJoin,
         "fork/join: a region of 2 threads costs 4.0 µs, 20% of the parallel time (the ideal "
         "p/ceil(p/P) 2.00 with it: 1.58)"},
        {"fork/join of the vector's region, without a reduction",
         resultsOf("vector", 10000, 0.012 * ms, {{2, 1.2, 0, 1.15}}), measured(4.0), twoMegabyteL2,
         false, Limit::forkJoin,
         "fork/join: a region of 2 threads costs 2.0 µs, 20% of the parallel time (the ideal "
         "p/ceil(p/P) 2.00 with it: 1.50)"},
        {"fork/join just under a visible share: processors",
         resultsOf("pi", 10000, 0.030 * ms, {{2, 1.5, 0, 1.45}}), measured(1.9), twoMegabyteL2,
         false, Limit::processors,
         "processors: 1.50 against the ideal p/ceil(p/P) 2.00 of 2 threads on 2 processors"},
        {"fork/join just under the whole parallel time",
         resultsOf("pi", 10000, 0.030 * ms, {{2, 1.5, 0, 1.45}}), measured(19.8), twoMegabyteL2,
         false, Limit::forkJoin,
         "fork/join: a region of 2 threads costs 19.8 µs, 99% of the parallel time (the ideal "
         "p/ceil(p/P) 2.00 with it: 0.86)"},
        // A parallel time holds at least one region: a dearer region was
        // measured on a busy machine and explains nothing.
        {"fork/join just over the whole parallel time",
         resultsOf("pi", 10000, 0.030 * ms, {{2, 1.5, 0, 1.45}}), measured(20.2), twoMegabyteL2,
         false, Limit::disturbed,
         "disturbed: out_limits.csv gives a region of 2 threads 20.2 µs, more than the whole "
         "parallel time of 20.0 µs: run omp-speedup-limits again"},
        {"a region of 8 ms beside a speed-up of 1.69",
         resultsOf("pi", 1000000, 4 * ms, {{2, 1.69, 0, 1.6}}), measured(8000.0), twoMegabyteL2,
         false, Limit::disturbed,
         "disturbed: out_limits.csv gives a region of 2 threads 8000.0 µs, more than the whole "
         "parallel time of 2366.9 µs: run omp-speedup-limits again"},
        {"caches: 1.5 MB a thread within a 2 MiB L2, 3 MB in all",
         resultsOf("vector", 250000, 0.5 * ms, {{2, 2.5, 0, 2.3}}), measured(1.0), twoMegabyteL2,
         false, Limit::caches,
         "caches: 1.5 MB per thread against the 2048 KiB L2 of a core, 3.0 MB in all; 2.50 and "
         "every run above the ideal p/ceil(p/P) 2.00"},
        {"caches do not explain a whole that fits one core",
         resultsOf("vector", 100000, 0.2 * ms, {{2, 2.5, 0, 2.3}}), measured(1.0), twoMegabyteL2,
         false, Limit::disturbed,
         "disturbed: 2.50 is above the ideal p/ceil(p/P) 2.00; 0.6 MB per thread, 1.2 MB in all, "
         "against the "
         "2048 KiB L2 of a core, does not explain it: run again"},
        {"caches need every run above the ideal",
         resultsOf("vector", 250000, 0.5 * ms, {{2, 2.5, 0, 1.9}}), measured(1.0), twoMegabyteL2,
         false, Limit::disturbed,
         "disturbed: 2.50 is above the ideal p/ceil(p/P) 2.00; not every run is above it: run "
         "again"},
        {"caches unknown",
         resultsOf("vector", 250000, 0.5 * ms, {{2, 2.5, 0, 2.3}}),
         measured(1.0),
         {},
         false,
         Limit::disturbed,
         "disturbed: 2.50 is above the ideal p/ceil(p/P) 2.00; no cache sizes are recorded to "
         "explain it: "
         "run again"},
        {"pi above the ideal", resultsOf("pi", 1000000, 4 * ms, {{2, 2.6, 0, 2.5}}), measured(1.0),
         twoMegabyteL2, false, Limit::disturbed,
         "disturbed: 2.60 is above the ideal p/ceil(p/P) 2.00; pi keeps its work in registers, so "
         "no cache "
         "explains it: run again"},
        {"two runs of the cell far off", resultsOf("pi", 1000000, 4 * ms, {{2, 1.9, 2, 1.2}}),
         measured(1.0), twoMegabyteL2, false, Limit::disturbed,
         "disturbed: 2 of the 5 runs of 2 threads are more than 25% from their median: run "
         "again"},
        {"one run far off is what the median is for",
         resultsOf("pi", 1000000, 4 * ms, {{2, 1.9, 1, 1.2}}), measured(1.0), twoMegabyteL2, false,
         Limit::processors,
         "processors: 1.90 against the ideal p/ceil(p/P) 2.00 of 2 threads on 2 processors"},
        {"two serial runs far off", resultsOf("pi", 1000000, 4 * ms, {{2, 1.9, 0, 1.8}}, 3),
         measured(1.0), twoMegabyteL2, false, Limit::disturbed,
         "disturbed: 3 of the 5 serial runs are more than 25% from their median: run again"},
        {"bandwidth: two threads move 1.3 times one thread's bytes",
         resultsOf("vector", 1000000, 1.2 * ms, {{2, 1.28, 0, 1.2}}), measured(1.0), twoMegabyteL2,
         false, Limit::bandwidth,
         "bandwidth: 2 threads add vectors at 13.0 GB/s, 1.30 times one thread's 10.0 (at "
         "1000000 elements): 1.28 against the ideal p/ceil(p/P) 2.00"},
        {"bandwidth from the nearest size measured",
         resultsOf("vector", 50000000, 60 * ms, {{2, 1.1, 0, 1.05}}), measured(1.0), twoMegabyteL2,
         false, Limit::bandwidth,
         "bandwidth: 2 threads add vectors at 9.0 GB/s, 1.12 times one thread's 8.0 (at "
         "89478485 elements): 1.10 against the ideal p/ceil(p/P) 2.00"},
        {"without out_limits.csv, fork/join and bandwidth are not judged",
         resultsOf("vector", 1000000, 1.2 * ms, {{2, 1.28, 0, 1.2}}), std::nullopt, twoMegabyteL2,
         false, Limit::processors,
         "processors: 1.28 against the ideal p/ceil(p/P) 2.00 of 2 threads on 2 processors"},
        {"unbound: above the ideal, within min(p, P)",
         resultsOf("pi", 1000000, 4 * ms, {{3, 1.9, 0, 1.8}}), measured(1.0), twoMegabyteL2, true,
         Limit::processors,
         "processors: 1.90 against the ideal min(p, P) 2.00 of 3 threads on 2 processors"},
        {"bound: the same figure is above the ideal",
         resultsOf("pi", 1000000, 4 * ms, {{3, 1.9, 0, 1.8}}), measured(1.0), twoMegabyteL2, false,
         Limit::disturbed,
         "disturbed: 1.90 is above the ideal p/ceil(p/P) 1.50; pi keeps its work in registers, so "
         "no cache "
         "explains it: run again"},
        {"unbound and above min(p, P)", resultsOf("pi", 1000000, 4 * ms, {{3, 2.2, 0, 2.1}}),
         measured(1.0), twoMegabyteL2, true, Limit::disturbed,
         "disturbed: 2.20 is above the ideal min(p, P) 2.00; pi keeps its work in registers, "
         "so no cache explains it: run again"},
        // A kernel of one's own: the probe measured none of its regions or
        // its traffic.
        {"a kernel's region is not the probe's",
         ownKernel(resultsOf("dot", 10000, 0.030 * ms, {{2, 1.5, 0, 1.45}})), measured(4.0),
         twoMegabyteL2, false, Limit::processors,
         "processors: 1.50 against the ideal min(p, P) 2.00 of 2 threads on 2 processors"},
        {"a kernel's traffic is not the vector's",
         ownKernel(resultsOf("dot", 1000000, 1.2 * ms, {{2, 1.28, 0, 1.2}})), measured(1.0),
         twoMegabyteL2, false, Limit::processors,
         "processors: 1.28 against the ideal min(p, P) 2.00 of 2 threads on 2 processors"},
        {"a kernel above the ideal",
         ownKernel(resultsOf("dot", 250000, 0.5 * ms, {{2, 2.5, 0, 2.3}})), measured(1.0),
         twoMegabyteL2, false, Limit::disturbed,
         "disturbed: 2.50 is above the ideal min(p, P) 2.00; the report knows nothing of this "
         "kernel's "
         "data, so no cache explains it: run again"},
    };
    for (const Case& c : cases) {
        // The cases share the same assertion lines, so this name is what tells a failing one from
        // the others.
        SCOPED_TRACE(c.name);
        LimitContext context;
        context.nbProcessors = 2;
        // Three threads on two processors have an ideal of 3 / ceil(3 / 2) = 1.50 when bound and
        // min(3, 2) = 2.00 when not. The same 1.90 is therefore within the ideal in one case and
        // disturbed in the other. Kernels of one's own are held against min(p, P) even with this
        // flag false.
        context.unbound = c.unbound;
        // Points into the case, which outlives the context, and is null when nothing was measured.
        // With null, a speed-up of 1.28 at 1000000 elements falls to the processors; with the
        // figures, the bandwidth ratio of 1.30 explains it. The vector of 50000000 elements takes
        // its ratio from 89478485, the nearer of the two sizes measured.
        context.measured = c.limits ? &*c.limits : nullptr;
        // The vector addition touches 12 bytes an element. 250000 elements are 3.0 MB, or 1.5 MB
        // for each of two threads, so splitting the work brings it into the 2048 KiB cache. 100000
        // elements are 1.2 MB and fit one core already, so the caches can't account for a speed-up
        // above the ideal. An empty list leaves nothing to compare with and also ends as
        // disturbed.
        context.caches = c.caches;
        const std::vector<SizeSummary> sizes = summariseSizes(c.results, 2);
        // Each fixture holds one size; stopping here keeps sizes[0] below from reading past the
        // end.
        ASSERT_EQ(sizes.size(), 1u);
        const Explanation explanation = explainBestTeam(c.results, sizes[0], context);
        // The names are compared so that a failure shows words. The std::string on one side makes
        // it a comparison of text even if limitName() returns a character pointer.
        EXPECT_EQ(limitName(explanation.limit), std::string(limitName(c.expected)));
        EXPECT_EQ(explanation.words, c.words);
    }
}

TEST(LimitModel, TheCoreCacheIsTheLargestSecondLevelElseTheFirstLevelData) {
    // Neither the smaller first level of 48 KiB nor the larger third level of 32768 KiB is taken.
    EXPECT_EQ(coreCacheKiB(twoMegabyteL2), 2048);
    // The instruction cache is the larger of the two, yet it is passed over because it holds no
    // data.
    EXPECT_EQ(coreCacheKiB({{1, 'i', 64, 1, ""}, {1, 'd', 32, 1, ""}}), 32);
    // A third level alone doesn't count as a core's cache; 0 is the answer for no such cache, as
    // it is for an empty list.
    EXPECT_EQ(coreCacheKiB({{3, 'u', 8192, 0, ""}}), 0);
    EXPECT_EQ(coreCacheKiB({}), 0);
}

TEST(LimitModel, ForkJoinSlowsTheIdealByItsCost) {
    // A region that costs nothing leaves the ideal as it was.
    EXPECT_DOUBLE_EQ(forkJoinModel(30e-6, 2.0, 0.0), 2.0);
    // The ideal time is 30 µs / 2 = 15 µs. Adding a 15 µs region brings it back to the serial 30
    // µs, so the speed-up is 1.0.
    EXPECT_DOUBLE_EQ(forkJoinModel(30e-6, 2.0, 15e-6), 1.0);
}

}  // namespace

// Each of the project's kernels with its bound and the figure behind it: the
// vector addition the caches' bandwidth while its vectors fit the largest
// cache, memory's beyond; pi one add's latency a step, from its serial runs.
TEST(KernelBounds, StateEachKernelsBoundWithItsMeasuredFigure) {
    MeasuredLimits limits = measured(1.0);
    // Assigning replaces the whole table of this size, so the teams of 3 and 4 from measured() are
    // gone and two threads are the largest team left. Their 16.0 against 10.0 GB/s gives the
    // speed-up of at most 1.60.
    limits.bandwidth[1000000] = {{1, 10.0}, {2, 16.0}};
    limits.bandwidth[89478485] = {{1, 8.0}, {2, 9.0}};
    // Here the cache sizes travel with the measured limits, not in a LimitContext. The largest,
    // 32768 KiB or about 33.6 MB, separates the 12.0 MB vectors from the 1073.7 MB ones.
    limits.caches = twoMegabyteL2;
    // The vector lines follow the sizes in the bandwidth table: 89478485 gets one although the
    // vector's results hold only 1000000. The stencil is a kernel of one's own and gets no line.
    const std::vector<BenchmarkResults> benchmarks{
        resultsOf("vector", 1000000, 1.2e-3, {{2, 1.5, 0, 1.4}}),
        resultsOf("pi", 1000000, 0.6e-3, {{2, 1.9, 0, 1.8}}),
        ownKernel(resultsOf("stencil", 1000000, 1e-3, {{2, 1.9, 0, 1.8}}))};
    // 12 MB at 10.0 GB/s is 1200 µs, and at 16.0 GB/s 750 µs. For pi, 0.6 ms over 1000000 steps is
    // 0.60 ns a step, and its inverse is 1.67e+09 steps a second.
    EXPECT_EQ(kernelBounds(benchmarks, limits),
              (std::vector<std::string>{
                  "vector addition at 1000000 elements (12.0 MB, 12 bytes a step): bound by the "
                  "caches' bandwidth: one thread 10.0 GB/s, at least 1200.0 µs a run; 2 threads "
                  "16.0 GB/s, at least 750.0 µs, a speed-up of at most 1.60",
                  "vector addition at 89478485 elements (1073.7 MB, 12 bytes a step): bound by "
                  "memory's bandwidth: one thread 8.0 GB/s, at least 134217.7 µs a run; 2 "
                  "threads 9.0 GB/s, at least 119304.6 µs, a speed-up of at most 1.12",
                  "pi: its sum adds each term to the one before, in order, so a step costs at "
                  "least one add's latency; the serial loop took 0.60 ns a step at 1000000 "
                  "steps, at most 1.67e+09 steps a second a thread, p times that for p threads"}));
    // Without the caches' sizes, the vector's bandwidth is not placed.
    limits.caches.clear();
    // The first line is the vector's at 1000000 elements. It must still be stated, but name
    // neither the caches nor memory as the source of its bandwidth.
    EXPECT_NE(kernelBounds(benchmarks, limits).front().find("bound by the bandwidth it draws on"),
              std::string::npos);
}
