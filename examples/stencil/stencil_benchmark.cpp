// The stencil's loop (stencil_loop.cpp) timed by Google Benchmark, serial and
// by a team, to set beside the sweep's figures for the same kernel:
//   stencil-benchmark --benchmark_filter=/1000000 --benchmark_repetitions=5
// The team's size is the second argument: OpenMP forms the team, not Google
// Benchmark's own threads, so each iteration is one region as in the sweep.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "stencil_loop.h"

namespace {

std::vector<double> stencilInput(int size) {
    std::vector<double> in(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) in[static_cast<std::size_t>(i)] = std::sin(0.001 * i);
    return in;
}

void stencilSerial(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const std::vector<double> in = stencilInput(size);
    std::vector<double> out(in.size());
    for (auto _ : state) {
        threePointStencil(in.data(), out.data(), size);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void stencilTeam(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const int nbThreads = static_cast<int>(state.range(1));
    const std::vector<double> in = stencilInput(size);
    std::vector<double> out(in.size());
    int granted = nbThreads;
    for (auto _ : state) {
        granted = threePointStencilTeam(in.data(), out.data(), size, nbThreads);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    if (granted != nbThreads) state.SkipWithError("the runtime formed a smaller team");
}

}  // namespace

// Wall-clock time: a team's processor time would count each thread's.
BENCHMARK(stencilSerial)->Arg(100000)->Arg(1000000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(stencilTeam)
    ->Args({100000, 2})
    ->Args({1000000, 2})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
