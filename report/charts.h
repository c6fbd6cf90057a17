#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "report/result_tables.h"

// The charts could not be drawn or saved; the message says why.
class ChartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Draws every benchmark's charts with gnuplot into `outputDirectory` and
// returns the files written there. Returns nothing, and writes nothing, when
// gnuplot is not on PATH. gnuplot works in a temporary directory and only
// finished charts are moved in, so a failure leaves earlier charts as they
// were. Throws ChartError.
std::vector<std::string> drawCharts(const std::vector<BenchmarkResults>& benchmarks,
                                    int nbProcessors, const std::filesystem::path& outputDirectory);
