#include "harness/median_interval.h"

#include <algorithm>
#include <cmath>

#include "harness/median.h"

namespace {

// P(X = k) for X binomial(n, 1/2), from logarithms so that a long
// measurement's 2^-n does not underflow before the sum is formed.
double binomialHalfProbability(int n, int k) {
    return std::exp(std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0) +
                    n * std::log(0.5));
}

}  // namespace

MedianIntervalRanks medianIntervalRanks(int nbRuns) {
    // The interval between ranks k and n+1-k misses the median when k or more
    // runs fall on one side of it: twice P(X <= k-1). Rank k+1 is taken while
    // that stays within the 5% allowed.
    int lowerRank = 1;
    double belowLower = binomialHalfProbability(nbRuns, 0);  // P(X <= lowerRank-1)
    while (lowerRank < (nbRuns + 1) / 2) {
        const double next = belowLower + binomialHalfProbability(nbRuns, lowerRank);
        if (1.0 - 2.0 * next < wantedMedianCoverage) break;
        belowLower = next;
        ++lowerRank;
    }
    const double coverage = std::max(0.0, 1.0 - 2.0 * belowLower);
    return MedianIntervalRanks{lowerRank, nbRuns + 1 - lowerRank, coverage};
}

double MedianInterval::halfWidth() const { return std::max(median - lower, upper - median); }

double MedianInterval::relativeHalfWidth() const {
    return median == 0 ? 0 : halfWidth() / std::fabs(median);
}

MedianInterval medianIntervalOf(std::vector<double> values) {
    const double middle = median(values);
    std::sort(values.begin(), values.end());
    const MedianIntervalRanks ranks = medianIntervalRanks(static_cast<int>(values.size()));
    return MedianInterval{values[static_cast<std::size_t>(ranks.lowerRank - 1)], middle,
                          values[static_cast<std::size_t>(ranks.upperRank - 1)], ranks.coverage};
}

MedianInterval speedUpInterval(const MedianInterval& serial, const MedianInterval& parallel) {
    const double shortfall = (1.0 - serial.coverage) + (1.0 - parallel.coverage);
    return MedianInterval{serial.lower / parallel.upper, serial.median / parallel.median,
                          serial.upper / parallel.lower, std::max(0.0, 1.0 - shortfall)};
}
