#pragma once

#include <algorithm>
#include <vector>

// The middle of a set of timed runs: one disturbed run (a stall, a frequency
// change) moves it by at most one place, where it would drag a mean along.
// For an even count it is the mean of the middle two. The set must not be empty.
inline double median(std::vector<double> values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 == 1) return *middle;
    const double below = *std::max_element(values.begin(), middle);
    return (below + *middle) / 2;
}

// A set of timed runs in three figures: the fastest, the middle, the slowest
// (or the other way round for rates). The set must not be empty.
struct Spread {
    double lowest;
    double median;
    double highest;
};

inline Spread spreadOf(const std::vector<double>& values) {
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    return Spread{*lowest, median(values), *highest};
}
