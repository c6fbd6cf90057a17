#pragma once

#include <cstdint>
#include <string>

#include "harness/run_conditions.h"

CacheLevel sampleCache(int level, char kind, std::uintmax_t sizeKiB, int nbSharing,
                       const std::string& sharedBy);

// The conditions of a sweep as a run on this kind of machine gathers them:
// every fact there, the study included.
RunConditions sampleSweepConditions();
