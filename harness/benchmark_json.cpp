/*
 * Writes a study as one JSON document, built up as a string. The context comes first, then the
 * measurements in the order given: each run is an entry, and a median entry closes each
 * measurement that has runs. The helpers return fragments that fit together only in a fixed order,
 * because each one settles where the commas and braces go.
 */
#include "harness/benchmark_json.h"

#include <algorithm>
#include <cstdio>

#include "harness/median.h"
#include "harness/median_interval.h"
#include "harness/printable_text.h"

namespace {

// Returns the text with its surrounding quotes, so callers add none, whether for a key or a value.
std::string jsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative, and the comparison below would
        // miss them.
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
    // Room for 43 digits before the point; snprintf would cut a longer number short rather than
    // overrun the buffer.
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

std::string jsonCaches(const std::vector<CacheLevel>& caches) {
    std::string out = "[";
    for (std::size_t i = 0; i < caches.size(); ++i) {
        const CacheLevel& cache = caches[i];
        // The comma goes before every element but the first, so none trails. Sizes are written in
        // bytes: 32 KiB becomes 32768.
        out += std::string(i == 0 ? "\n" : ",\n") +
               "      {\"type\": " + jsonString(cacheType(cache.kind)) +
               ", \"level\": " + std::to_string(cache.level) +
               ", \"size\": " + std::to_string(cache.sizeKiB * 1024) +
               ", \"num_sharing\": " + std::to_string(cache.nbSharing) + "}";
    }
    return out + (caches.empty() ? "]" : "\n    ]");
}

std::string jsonStrings(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i)
        out += (i == 0 ? "" : ", ") + jsonString(texts[i]);
    return out + "]";
}

// Visitor with one overload for each type a JsonValue can hold. A floating-point type added to the
// variant needs its own overload here: without one it would convert to long long and lose its
// fraction.
struct JsonValueText {
    std::string operator()(const std::string& text) const { return jsonString(text); }
    std::string operator()(long long number) const { return std::to_string(number); }
    std::string operator()(const std::vector<std::string>& texts) const {
        return jsonStrings(texts);
    }
    std::string operator()(const std::vector<CacheLevel>& caches) const {
        return jsonCaches(caches);
    }
};

std::string contextBlock(const JsonContext& context) {
    // Sorted in a copy, as the caller's context is const. The sort must be stable to keep entries
    // of equal place in the order they were given.
    std::vector<JsonEntry> entries = context.entries;
    std::stable_sort(entries.begin(), entries.end(),
                     [](const JsonEntry& a, const JsonEntry& b) { return a.place < b.place; });
    std::string out = "  \"context\": {\n";
    // Every entry can end in a comma because cpu_time_source always follows; with no entries the
    // object is still valid.
    for (const JsonEntry& entry : entries)
        out += "    " + jsonString(entry.key) + ": " + std::visit(JsonValueText(), entry.value) +
               ",\n";
    out += "    \"cpu_time_source\": " +
           jsonString(context.cpuTimeSource.empty()
                          ? "wall time: this system keeps no processor time fine enough"
                          : context.cpuTimeSource +
                                ", from just before to just after each timed interval") +
           "\n  },\n";
    return out;
}

// What a measurement's runs and its median have in common; the median's entry changes only the
// name.
struct Entry {
    std::string name;
    std::string runName;  // the measurement's: its runs and its median share it
    int familyIndex;
    int instanceIndex;
    std::size_t repetitions;
};

// Opens an entry's object and leaves it open, without a trailing comma. Whatever is appended next
// must begin with its own comma.
std::string entryStart(const Entry& entry) {
    return "    {\n      \"name\": " + jsonString(entry.name) +
           ",\n      \"family_index\": " + std::to_string(entry.familyIndex) +
           ",\n      \"per_family_instance_index\": " + std::to_string(entry.instanceIndex) +
           ",\n      \"run_name\": " + jsonString(entry.runName) +
           ",\n      \"repetitions\": " + std::to_string(entry.repetitions);
}

// Closes the object that entryStart opened, so it has to be the last piece of an entry. Seconds
// become nanoseconds: 0.002 is written as 2000000.000.
std::string entryTimes(double realSeconds, double cpuSeconds) {
    return ",\n      \"real_time\": " + jsonNumber(realSeconds * 1e9) +
           ",\n      \"cpu_time\": " + jsonNumber(cpuSeconds * 1e9) +
           ",\n      \"time_unit\": \"ns\"\n    }";
}

// Goes between entryStart and entryTimes. The coverage is turned from a fraction into a
// percentage, so 0.95 is written as 95.000.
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
        // A family's index is the order in which its benchmark first appears. Measurements of
        // vector, pi, vector get families 0, 1, 0 and instance indices 0, 0, 1.
        std::size_t family = 0;
        while (family < families.size() && families[family] != measurement.benchmark) ++family;
        if (family == families.size()) {
            families.push_back(measurement.benchmark);
            nbInstances.push_back(0);
        }
        const std::string name = jsonMeasurementName(measurement);
        // The increment happens even when the measurement has no runs, so such a measurement uses
        // up an instance index without writing an entry.
        const Entry entry{name, name, static_cast<int>(family), nbInstances[family]++,
                          measurement.runs.size()};

        std::vector<double> real;
        std::vector<double> cpu;
        for (std::size_t i = 0; i < measurement.runs.size(); ++i) {
            const TimedRun& run = measurement.runs[i];
            // A negative processor time means that none was kept for this run; the wall time
            // stands in for it.
            const double cpuSeconds = run.cpuSeconds < 0.0 ? run.seconds : run.cpuSeconds;
            real.push_back(run.seconds);
            cpu.push_back(cpuSeconds);
            out += std::string(first ? "\n" : ",\n") + entryStart(entry) +
                   ",\n      \"run_type\": \"iteration\",\n      \"repetition_index\": " +
                   std::to_string(i) + ",\n      \"threads\": 1,\n      \"iterations\": 1" +
                   entryTimes(run.seconds, cpuSeconds);
            first = false;
        }
        // Without runs there is no median to give. Past this point at least one entry has been
        // written, so the aggregate can start with a comma unconditionally.
        if (real.empty()) continue;
        // Only the name gets the suffix; run_name stays the same and ties the median to its runs.
        // The wall and processor medians are taken separately, so they may come from different
        // runs.
        Entry aggregate = entry;
        aggregate.name += "_median";
        out += ",\n" + entryStart(aggregate);
        out += ",\n      \"run_type\": \"aggregate\",\n      \"aggregate_name\": \"median\"," +
               std::string("\n      \"aggregate_unit\": \"time\",\n      \"threads\": 1,") +
               "\n      \"iterations\": " + std::to_string(real.size()) +
               intervalCounters(real, measurement.unsettled) +
               entryTimes(median(real), median(cpu));
    }
    // If first is still true, nothing was written and the list closes as an empty [].
    out += first ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}
