/*
 * Builds fixed run conditions for tests, the same on each call: one function packs its arguments
 * into a CacheLevel, the other uses it to fill a whole RunConditions.
 */
#include "tests/support/sample_conditions.h"

#include <vector>

CacheLevel sampleCache(int level, char kind, std::uintmax_t sizeKiB, int nbSharing,
                       const std::string& sharedBy) {
    CacheLevel c;
    c.level = level;
    c.kind = kind;
    c.sizeKiB = sizeKiB;
    c.nbSharing = nbSharing;
    c.sharedBy = sharedBy;
    return c;
}

RunConditions sampleSweepConditions() {
    RunConditions c;
    c.startTime = "2026-12-15T09:12:40Z";
    c.runId = "5f3c9a1e7b2d4c80";
    c.nbProcessors = 8;
    c.processorModel = "AMD Ryzen 7 5800X 8-Core Processor";
    // The entries differ in what they hold: the second has no sharing count or list, the third has
    // size 0, and the last list, "0-3,8", names 0, 1, 2, 3 and 8, which makes its count 5.
    c.caches = std::vector<CacheLevel>{
        sampleCache(1, 'd', 32, 1, "0"), sampleCache(1, 'i', 32, 0, ""),
        sampleCache(2, 'u', 0, 2, "0-1"), sampleCache(3, 'u', 32768, 5, "0-3,8")};
    c.openmpVersion = "4.5";
    c.openmpDate = 201511;
    c.openmpRuntime = "libgomp.so.1";
    c.ompVariables = {"OMP_PROC_BIND=true", "OMP_PLACES=cores: 0"};
    c.binding = "true";
    c.compiler = "GCC 12.2.0";
    c.buildType = "Release";
    c.buildFlags = "-O3 -DNDEBUG -fopenmp";
    c.study = StudyConditions{{"vector", "pi"}, "100000:1000000:100000,2000000", "2:9", 5, {}};
    return c;
}
