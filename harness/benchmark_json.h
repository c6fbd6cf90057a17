#pragma once

#include <string>
#include <variant>
#include <vector>

#include "harness/cache_level.h"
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

// The places of the context's keys in the order earlier files hold them,
// Google Benchmark's own first; keys added since come after them.
inline constexpr int jsonDatePlace = 10;
inline constexpr int jsonHostNamePlace = 20;
inline constexpr int jsonExecutablePlace = 30;
inline constexpr int jsonNbCpusPlace = 40;
inline constexpr int jsonCachesPlace = 50;
inline constexpr int jsonBuildTypePlace = 60;
inline constexpr int jsonCompilerPlace = 70;
inline constexpr int jsonBuildFlagsPlace = 80;
inline constexpr int jsonRunIdPlace = 90;
inline constexpr int jsonBindingPlace = 100;
inline constexpr int jsonOmpVariablesPlace = 110;
inline constexpr int jsonLaterPlace = 1000;

// One key of the context and its value, typed: the document says how each
// type is written.
using JsonValue =
    std::variant<std::string, long long, std::vector<std::string>, std::vector<CacheLevel>>;
struct JsonEntry {
    std::string key;
    JsonValue value;
    // Where the key stands; keys of one place in the order they were given.
    int place = jsonLaterPlace;
};

struct JsonContext {
    // The run's conditions (harness/run_conditions.h makes them) and the
    // host and executable, in any order: the document orders them by place.
    std::vector<JsonEntry> entries;
    // What cpu_time holds: the process's processor time as the system keeps
    // it, or "" where it keeps none finely enough and cpu_time repeats the
    // wall time. Always the context's last key.
    std::string cpuTimeSource;
};

// "vector/size:1000000/threads:2", "pi/size:1000000/serial".
std::string jsonMeasurementName(const JsonMeasurement& measurement);

// The whole document. Text from the system (host name, environment variables)
// is escaped as JSON requires; any byte outside ASCII becomes '?', so that the
// file is valid UTF-8 whatever the system's code page.
std::string benchmarkJson(const JsonContext& context,
                          const std::vector<JsonMeasurement>& measurements);
