#pragma once

#include <string>
#include <vector>

#include "harness/platform_info.h"
#include "harness/result_formats.h"
#include "harness/timed_run.h"

// The timed runs of a study in the JSON layout Google Benchmark writes, so
// that its tools (compare.py above all) can set two studies side by side.
// Each measurement is one benchmark "vector/size:1000000/threads:2" (or
// ".../serial"), each timed run one repetition of it ("run_type":
// "iteration", in nanoseconds), followed by the median of its runs as an
// aggregate, the figure the CSV files stand on. The median carries its
// distribution-free interval (in nanoseconds, with its coverage) and whether
// the measurement ended unsettled, as counters: numbers the tools pass on.

struct JsonMeasurement {
    std::string benchmark;  // "vector", "pi"
    int size = 0;
    int nbThreads = watchedSerialThreads;  // or the team of a parallel measurement
    std::vector<TimedRun> runs;
    // Wider than the settling rule allowed after its last turn.
    bool unsettled = false;
};

struct JsonContext {
    std::string date;  // ISO 8601
    std::string hostName;
    std::string executable;
    int nbCpus = 0;
    std::vector<CacheLevel> caches;
    std::string compiler;
    std::string buildType;
    std::string buildFlags;
    std::string runId;
    std::string binding;
    std::vector<std::string> ompVariables;  // NAME=value
    // What cpu_time holds: the process's processor time as the system keeps
    // it, or "" where it keeps none finely enough and cpu_time repeats the
    // wall time.
    std::string cpuTimeSource;
};

// "vector/size:1000000/threads:2", "pi/size:1000000/serial".
std::string jsonMeasurementName(const JsonMeasurement& measurement);

// The whole document. Text from the system (host name, environment variables)
// is escaped as JSON requires; any byte outside ASCII becomes '?', so that the
// file is valid UTF-8 whatever the system's code page.
std::string benchmarkJson(const JsonContext& context,
                          const std::vector<JsonMeasurement>& measurements);
