/*
 * Checks the text benchmarkJson makes from a context and a list of measurements. The tests start
 * from the same small context, alter it where they need to, and read the result back by regular
 * expression rather than with a JSON parser. Fields are therefore compared as written, in document
 * order, and a value's position in the list tells which entry it came from.
 */
#include "harness/benchmark_json.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// The "name": value pairs of the document in order, values as written.
std::vector<std::pair<std::string, std::string>> fields(const std::string& json) {
    // A value is a quoted string, escapes included, or a run of digits, dots and minus signs. An
    // array matches neither, so its own name is skipped while the pairs of objects inside it are
    // still found. The raw string needs the delimiter "re" because the pattern itself contains )".
    static const std::regex field(R"re("(\w+)": ("(?:[^"\\]|\\.)*"|[-0-9.]+))re");
    std::vector<std::pair<std::string, std::string>> found;
    for (std::sregex_iterator it(json.begin(), json.end(), field), end; it != end; ++it)
        found.emplace_back((*it)[1], (*it)[2]);
    return found;
}

// Strings keep their quotes, hence the escaped quotes in the expectations below. An entry without
// the field adds nothing, so the list can be shorter than the number of entries.
std::vector<std::string> valuesOf(const std::string& json, const std::string& name) {
    std::vector<std::string> values;
    for (const auto& [fieldName, value] : fields(json))
        if (fieldName == name) values.push_back(value);
    return values;
}

JsonContext plainContext() {
    JsonContext context;
    // Order matters: SystemTextIsEscaped replaces the host name by its position, 1.
    context.entries = {{"date", std::string("2026-12-15T10:00:00Z"), jsonDatePlace},
                       {"host_name", std::string("host"), jsonHostNamePlace},
                       {"executable", std::string("omp-speedup-sweep"), jsonExecutablePlace},
                       {"num_cpus", 2LL, jsonNbCpusPlace}};
    context.cpuTimeSource = "CPU time of all the process's threads";
    return context;
}

TEST(BenchmarkJson, EachRunIsARepetitionFollowedByTheMedianOfItsMeasurement) {
    // After name and size comes the team, 0 for the serial runs, then each run as wall seconds,
    // threads and processor seconds, -1.0 where there is none. The serial runs stand out of order,
    // 3, 1 and 2 microseconds, so a median of 2000 ns cannot come from taking the middle one as
    // listed.
    const std::vector<JsonMeasurement> measurements = {
        {"vector",
         1000,
         0,
         {{0.000003, 1, 0.000004}, {0.000001, 1, 0.000002}, {0.000002, 1, 0.000003}}},
        {"vector", 1000, 2, {{0.000002, 2, -1.0}, {0.000004, 2, -1.0}}},
        {"pi", 2147483647, 1024, {{1.5, 1024, 3.0}}},
    };
    const std::string json = benchmarkJson(plainContext(), measurements);

    // Nine entries: three runs and a median, two and a median, one and a median.
    EXPECT_EQ(valuesOf(json, "name"),
              (std::vector<std::string>{
                  "\"vector/size:1000/serial\"", "\"vector/size:1000/serial\"",
                  "\"vector/size:1000/serial\"", "\"vector/size:1000/serial_median\"",
                  "\"vector/size:1000/threads:2\"", "\"vector/size:1000/threads:2\"",
                  "\"vector/size:1000/threads:2_median\"", "\"pi/size:2147483647/threads:1024\"",
                  "\"pi/size:2147483647/threads:1024_median\""}));
    // Repetitions and their median share the measurement's name as run_name.
    EXPECT_EQ(valuesOf(json, "run_name")[3], "\"vector/size:1000/serial\"");
    EXPECT_EQ(valuesOf(json, "run_type"),
              (std::vector<std::string>{"\"iteration\"", "\"iteration\"", "\"iteration\"",
                                        "\"aggregate\"", "\"iteration\"", "\"iteration\"",
                                        "\"aggregate\"", "\"iteration\"", "\"aggregate\""}));
    // Six values for nine entries: medians carry no repetition index.
    EXPECT_EQ(valuesOf(json, "repetition_index"),
              (std::vector<std::string>{"0", "1", "2", "0", "1", "0"}));
    // A median repeats the count of the runs it was taken from.
    EXPECT_EQ(valuesOf(json, "repetitions"),
              (std::vector<std::string>{"3", "3", "3", "3", "2", "2", "2", "1", "1"}));
    EXPECT_EQ(valuesOf(json, "family_index"),
              (std::vector<std::string>{"0", "0", "0", "0", "0", "0", "0", "1", "1"}));
    // The instance counts measurements within a family and restarts at 0 when the benchmark's name
    // changes.
    EXPECT_EQ(valuesOf(json, "per_family_instance_index"),
              (std::vector<std::string>{"0", "0", "0", "0", "1", "1", "1", "0", "0"}));
    // Nanoseconds; an even count's median is the mean of the middle two; a run
    // without processor time gives its wall time for both.
    EXPECT_EQ(
        valuesOf(json, "real_time"),
        (std::vector<std::string>{"3000.000", "1000.000", "2000.000", "2000.000", "2000.000",
                                  "4000.000", "3000.000", "1500000000.000", "1500000000.000"}));
    // Processor time is not divided by the team: 3.0 s over 1024 threads stays 3000000000 ns.
    EXPECT_EQ(
        valuesOf(json, "cpu_time"),
        (std::vector<std::string>{"4000.000", "2000.000", "3000.000", "3000.000", "2000.000",
                                  "4000.000", "3000.000", "3000000000.000", "3000000000.000"}));
    EXPECT_EQ(valuesOf(json, "time_unit").size(), 9u);
    EXPECT_EQ(valuesOf(json, "time_unit")[0], "\"ns\"");
}

TEST(BenchmarkJson, TheContextSaysWhatTheProcessorTimeIs) {
    JsonContext context = plainContext();
    // Cache sizes go in as KiB and come out as bytes: 48 x 1024 = 49152.
    context.entries.push_back(
        {"caches", std::vector<CacheLevel>{{1, 'd', 48, 1, "0"}, {3, 'u', 32768, 16, "0-15"}},
         jsonCachesPlace});
    std::string json = benchmarkJson(context, {});
    EXPECT_NE(json.find("\"benchmarks\": []"), std::string::npos) << json;
    EXPECT_EQ(valuesOf(json, "type"), (std::vector<std::string>{"\"Data\"", "\"Unified\""}));
    EXPECT_EQ(valuesOf(json, "size"), (std::vector<std::string>{"49152", "33554432"}));
    EXPECT_EQ(valuesOf(json, "num_sharing"), (std::vector<std::string>{"1", "16"}));
    // rfind from position 0 tests only how the value begins, leaving the rest of its wording free.
    EXPECT_EQ(
        valuesOf(json, "cpu_time_source")[0].rfind("\"CPU time of all the process's threads", 0),
        0u);

    context.cpuTimeSource = "";
    json = benchmarkJson(context, {});
    EXPECT_EQ(valuesOf(json, "cpu_time_source")[0].rfind("\"wall time", 0), 0u);
}

// Whatever the system's text holds, the file stays valid JSON in UTF-8.
TEST(BenchmarkJson, SystemTextIsEscaped) {
    JsonContext context = plainContext();
    context.entries[1].value = std::string("a\"b\\c\nd\x01\x7f\xc3\xa9");
    context.entries.push_back(
        {"omp_variables", std::vector<std::string>{"OMP_PLACES={0}\t"}, jsonOmpVariablesPlace});
    const std::string json = benchmarkJson(context, {});
    EXPECT_EQ(valuesOf(json, "host_name"),
              std::vector<std::string>{R"("a\"b\\c\u000ad\u0001\u007f??")"});
    EXPECT_NE(json.find(R"("omp_variables": ["OMP_PLACES={0}\u0009"])"), std::string::npos) << json;
}

}  // namespace
