#include "harness/benchmark_json.h"

#include <cstdio>

#include "harness/median.h"
#include "harness/median_interval.h"
#include "harness/printable_text.h"

namespace {

std::string jsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (isControlByte(byte)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            quoted += escaped;
        } else if (byte >= 0x80) {
            quoted += '?';
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// Nanoseconds to the picosecond: finer than any timer, and never an
// exponent, whatever the length of a run.
std::string jsonNumber(double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

const char* cacheType(char kind) {
    switch (kind) {
        case 'd':
            return "Data";
        case 'i':
            return "Instruction";
        default:
            return "Unified";
    }
}

std::string contextBlock(const JsonContext& context) {
    std::string out = "  \"context\": {\n";
    const auto field = [&out](const char* name, const std::string& jsonValue) {
        out += std::string("    \"") + name + "\": " + jsonValue + ",\n";
    };
    field("date", jsonString(context.date));
    field("host_name", jsonString(context.hostName));
    field("executable", jsonString(context.executable));
    field("num_cpus", std::to_string(context.nbCpus));
    out += "    \"caches\": [";
    for (std::size_t i = 0; i < context.caches.size(); ++i) {
        const CacheLevel& cache = context.caches[i];
        out += std::string(i == 0 ? "\n" : ",\n") +
               "      {\"type\": " + jsonString(cacheType(cache.kind)) +
               ", \"level\": " + std::to_string(cache.level) +
               ", \"size\": " + std::to_string(cache.sizeKiB * 1024) +
               ", \"num_sharing\": " + std::to_string(cache.nbSharing) + "}";
    }
    out += context.caches.empty() ? "],\n" : "\n    ],\n";
    field("library_build_type", jsonString(context.buildType));
    field("compiler", jsonString(context.compiler));
    field("compiler_flags", jsonString(context.buildFlags));
    field("run_id", jsonString(context.runId));
    field("omp_proc_bind_in_force", jsonString(context.binding));
    out += "    \"omp_variables\": [";
    for (std::size_t i = 0; i < context.ompVariables.size(); ++i)
        out += (i == 0 ? "" : ", ") + jsonString(context.ompVariables[i]);
    out += "],\n";
    out += "    \"cpu_time_source\": " +
           jsonString(context.cpuTimeSource.empty()
                          ? "wall time: this system keeps no processor time fine enough"
                          : context.cpuTimeSource +
                                ", from just before to just after each timed interval") +
           "\n  },\n";
    return out;
}

struct Entry {
    std::string name;
    std::string runName;  // the measurement's: its runs and its median share it
    int familyIndex;
    int instanceIndex;
    std::size_t repetitions;
};

std::string entryStart(const Entry& entry) {
    return "    {\n      \"name\": " + jsonString(entry.name) +
           ",\n      \"family_index\": " + std::to_string(entry.familyIndex) +
           ",\n      \"per_family_instance_index\": " + std::to_string(entry.instanceIndex) +
           ",\n      \"run_name\": " + jsonString(entry.runName) +
           ",\n      \"repetitions\": " + std::to_string(entry.repetitions);
}

std::string entryTimes(double realSeconds, double cpuSeconds) {
    return ",\n      \"real_time\": " + jsonNumber(realSeconds * 1e9) +
           ",\n      \"cpu_time\": " + jsonNumber(cpuSeconds * 1e9) +
           ",\n      \"time_unit\": \"ns\"\n    }";
}

std::string intervalCounters(const std::vector<double>& seconds, bool unsettled) {
    const MedianInterval interval = medianIntervalOf(seconds);
    return ",\n      \"interval_lower\": " + jsonNumber(interval.lower * 1e9) +
           ",\n      \"interval_upper\": " + jsonNumber(interval.upper * 1e9) +
           ",\n      \"interval_coverage_percent\": " + jsonNumber(100 * interval.coverage) +
           ",\n      \"unsettled\": " + (unsettled ? "1" : "0");
}

}  // namespace

std::string jsonMeasurementName(const JsonMeasurement& measurement) {
    return measurement.benchmark + "/size:" + std::to_string(measurement.size) +
           (measurement.nbThreads == watchedSerialThreads
                ? "/serial"
                : "/threads:" + std::to_string(measurement.nbThreads));
}

std::string benchmarkJson(const JsonContext& context,
                          const std::vector<JsonMeasurement>& measurements) {
    std::string out = "{\n" + contextBlock(context) + "  \"benchmarks\": [";
    std::vector<std::string> families;
    std::vector<int> nbInstances;
    bool first = true;
    for (const JsonMeasurement& measurement : measurements) {
        std::size_t family = 0;
        while (family < families.size() && families[family] != measurement.benchmark) ++family;
        if (family == families.size()) {
            families.push_back(measurement.benchmark);
            nbInstances.push_back(0);
        }
        const std::string name = jsonMeasurementName(measurement);
        const Entry entry{name, name, static_cast<int>(family), nbInstances[family]++,
                          measurement.runs.size()};

        std::vector<double> real;
        std::vector<double> cpu;
        for (std::size_t i = 0; i < measurement.runs.size(); ++i) {
            const TimedRun& run = measurement.runs[i];
            const double cpuSeconds = run.cpuSeconds < 0.0 ? run.seconds : run.cpuSeconds;
            real.push_back(run.seconds);
            cpu.push_back(cpuSeconds);
            out += std::string(first ? "\n" : ",\n") + entryStart(entry) +
                   ",\n      \"run_type\": \"iteration\",\n      \"repetition_index\": " +
                   std::to_string(i) + ",\n      \"threads\": 1,\n      \"iterations\": 1" +
                   entryTimes(run.seconds, cpuSeconds);
            first = false;
        }
        if (real.empty()) continue;
        Entry aggregate = entry;
        aggregate.name += "_median";
        out += ",\n" + entryStart(aggregate);
        out += ",\n      \"run_type\": \"aggregate\",\n      \"aggregate_name\": \"median\"," +
               std::string("\n      \"aggregate_unit\": \"time\",\n      \"threads\": 1,") +
               "\n      \"iterations\": " + std::to_string(real.size()) + intervalCounters(real, measurement.unsettled) +
               entryTimes(median(real), median(cpu));
    }
    out += first ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}
