// What the Linux files say about the processor, read from files a test makes
// up: the real ones differ from machine to machine, and some machines (and
// containers) lack them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "harness/posix/platform_info.h"
#include "tests/support/scratch_directory.h"

namespace {

// Checks how modelNameIn and cacheLevelsIn read the processor's description, using small file
// trees written to a fresh scratch directory for each test. The model name cases are a table run
// through one parameterized test, each giving a file's content, or none, and the name expected.
// The cache tests lay out one directory per cache, then turn the resulting structures into short
// strings so that a whole list compares in one assertion. Both groups write through writeFile,
// which creates the parent directories because opening a stream does not, and whose temporary
// stream is closed by the time it returns, so the reader finds the full content.
void writeFile(const std::filesystem::path& file, const std::string& content) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << content;
}

struct CpuinfoCase {
    const char* description;
    const char* content;  // nullptr: no file at all
    const char* expectedModel;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CpuinfoCase; failures then show the description instead of raw bytes.
void PrintTo(const CpuinfoCase& c, std::ostream* out) { *out << c.description; }

class Cpuinfo : public ::testing::TestWithParam<CpuinfoCase> {};

TEST_P(Cpuinfo, GivesTheFirstModelNameOrUnknown) {
    ScratchDirectory scratch;
    // A null content skips the write, so the function is called on a path that does not exist.
    if (GetParam().content != nullptr) writeFile(scratch / "cpuinfo", GetParam().content);
    EXPECT_EQ(modelNameIn(scratch / "cpuinfo"), GetParam().expectedModel);
}

// The descriptions become test names, so they must be unique and hold only letters and digits. In
// the X86 case a plain "model" line comes before "model name", and a second processor has another
// name: neither may win.
INSTANTIATE_TEST_SUITE_P(
    PlatformInfo, Cpuinfo,
    ::testing::Values(
        CpuinfoCase{"X86",
                    "processor\t: 0\nvendor_id\t: AuthenticAMD\ncpu family\t: 25\nmodel\t\t: 1\n"
                    "model name\t: AMD EPYC 7763 64-Core Processor\nstepping\t: 1\n\n"
                    "processor\t: 1\nmodel name\t: another name\n",
                    "AMD EPYC 7763 64-Core Processor"},
        CpuinfoCase{"PaddedName", "model name\t:   Intel(R) Xeon(R) CPU  \n",
                    "Intel(R) Xeon(R) CPU"},
        CpuinfoCase{
            "ArmWithoutModelName",
            "processor\t: 0\nBogoMIPS\t: 50.00\nCPU implementer\t: 0x41\nCPU part\t: 0xd0c\n",
            "unknown"},
        CpuinfoCase{"EmptyModelName", "model name\t:\n", "unknown"},
        CpuinfoCase{"NoFile", nullptr, "unknown"}),
    [](const auto& info) { return std::string(info.param.description); });

// Values are given as text, without the line end. The index names the directory and must not be
// null, unlike the other fields.
struct SysfsCache {
    const char* index;
    const char* level;
    const char* type;
    const char* size;
    const char* sharedCpuList;
};

// One indexN directory per cache; a nullptr field leaves that file out.
void makeCacheDirectory(const std::filesystem::path& directory,
                        const std::vector<SysfsCache>& caches) {
    std::filesystem::create_directories(directory);
    for (const SysfsCache& cache : caches) {
        const auto index = directory / cache.index;
        std::filesystem::create_directories(index);
        if (cache.level) writeFile(index / "level", std::string(cache.level) + "\n");
        if (cache.type) writeFile(index / "type", std::string(cache.type) + "\n");
        if (cache.size) writeFile(index / "size", std::string(cache.size) + "\n");
        if (cache.sharedCpuList)
            writeFile(index / "shared_cpu_list", std::string(cache.sharedCpuList) + "\n");
    }
}

std::string described(const CacheLevel& cache) {
    return "L" + std::to_string(cache.level) + cache.kind + " " + std::to_string(cache.sizeKiB) +
           "K by " + std::to_string(cache.nbSharing) + " [" + cache.sharedBy + "]";
}

std::vector<std::string> described(const std::vector<CacheLevel>& caches) {
    std::vector<std::string> lines;
    for (const CacheLevel& cache : caches) lines.push_back(described(cache));
    return lines;
}

// The directories are listed out of order, and the result is expected by level, data before
// instruction. 2M becomes 2 x 1024 = 2048K, and 0-7,64-71 counts 8 + 8 = 16 processors.
TEST(SysfsCaches, EachLevelWithItsSizeAndTheProcessorsSharingIt) {
    ScratchDirectory scratch;
    makeCacheDirectory(scratch / "cache", {
                                              {"index3", "3", "Unified", "32768K", "0-7,64-71"},
                                              {"index0", "1", "Data", "48K", "0"},
                                              {"index2", "2", "Unified", "2M", "0,64"},
                                              {"index1", "1", "Instruction", "32K", "0"},
                                          });
    EXPECT_EQ(described(cacheLevelsIn(scratch / "cache")),
              (std::vector<std::string>{"L1d 48K by 1 [0]", "L1i 32K by 1 [0]",
                                        "L2u 2048K by 2 [0,64]", "L3u 32768K by 16 [0-7,64-71]"}));
}

// An unreadable size or list gives 0, though the list's text "0-" is kept. An unknown type such as
// Trace drops the cache like a missing one, and uevent is passed over for its directory name
// although its files are complete.
TEST(SysfsCaches, WhatTheFilesDoNotSayIsUnknownAndCachesWithoutLevelOrTypeAreLeftOut) {
    ScratchDirectory scratch;
    makeCacheDirectory(scratch / "cache", {
                                              {"index0", "1", "Data", nullptr, nullptr},
                                              {"index1", "2", "Unified", "lots", "0-"},
                                              {"index2", nullptr, "Unified", "1024K", "0"},
                                              {"index3", "3", nullptr, "8192K", "0-1"},
                                              {"index4", "3", "Trace", "12K", "0"},
                                              {"uevent", "1", "Data", "48K", "0"},
                                          });
    EXPECT_EQ(described(cacheLevelsIn(scratch / "cache")),
              (std::vector<std::string>{"L1d 0K by 0 []", "L2u 0K by 0 [0-]"}));
}

TEST(SysfsCaches, NoDirectoryMeansNoCaches) {
    ScratchDirectory scratch;
    EXPECT_TRUE(cacheLevelsIn(scratch / "cache").empty());
}

}  // namespace
