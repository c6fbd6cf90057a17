#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What bounds the benchmarks' speed-ups on this machine, measured with their
// own constructs and loops, into out_limits.csv in the current directory:
//   cache rows         the caches of processor 0 as the system describes them
//   forkJoinLoop       the cost of a region sharing a loop (vector addition)
//   forkJoinReduction  the same with a sum reduction (pi), per team size
//   bandwidth          the vector addition's GB/s per team size, at the
//                      benchmark's largest size and at a size beyond the caches
// Team 1 is the serial reference of the bandwidth rows and a one-thread
// region in the fork/join rows. Fork/join rows go by team size upwards;
// bandwidth rows downwards, the serial loop last.

// Runs of each measurement: fork/join samples, and vector additions at the
// benchmark's size and beyond the caches.
inline constexpr int nbForkJoinSamples = 21;
inline constexpr int nbBandwidthRuns = 11;
inline constexpr int nbBeyondCacheRuns = 5;
// A fork/join sample runs as many regions as fill this long, so that the
// counter's resolution and one stalled region weigh little.
inline constexpr double forkJoinSampleSeconds = 1e-3;

// Where the probe stopped: Ctrl-C (once catchInterrupts() has run) ends it
// after the row being measured, so that the file holds whole rows only.
struct LimitsProbeOutcome {
    bool complete = true;
    std::string lastRow;  // "forkJoinLoop with 2 threads"; empty before the first
};

// Told before each row is measured, outside every timed interval: the row
// ("bandwidth with 2 threads at size 1000000"), how many rows are done and
// how many there are in all but the cache rows.
using LimitsRowStart =
    std::function<void(const std::string& row, std::size_t nbDone, std::size_t nbRows)>;

// `teams` ascending and starting at 1. Throws OutputError when the file
// cannot be written, std::bad_alloc when the vectors do not fit.
LimitsProbeOutcome runLimitsProbe(const std::vector<int>& teams, std::uint64_t memoryLimit,
                                  const LimitsRowStart& rowStart = nullptr);
