#pragma once

#include <vector>

// Where the median of a measurement lies, from nothing but the order of its
// runs: whatever the shape of the run times, the true median falls between the
// run of rank lowerRank and the run of rank upperRank (1-based, ascending) with
// probability `coverage`, since each run lands below it with probability 1/2.
// The ranks are the narrowest pair that reaches 95%; below six runs none does,
// and the interval is the lowest and the highest run at the coverage they give
// (93.75% for five, 75% for three, none for one).
struct MedianIntervalRanks {
    int lowerRank;
    int upperRank;
    double coverage;  // 0 to 1
};

inline constexpr double wantedMedianCoverage = 0.95;

// For nbRuns at least 1.
MedianIntervalRanks medianIntervalRanks(int nbRuns);

// A measurement's median and the ends of its interval, in the measurement's
// own unit (seconds, or a speed-up).
struct MedianInterval {
    double lower;
    double median;
    double upper;
    double coverage;

    // The larger side: an asymmetric interval is as uncertain as its wider half.
    double halfWidth() const;
    // The half-width as a fraction of the median; zero for a zero median.
    double relativeHalfWidth() const;
};

// The set must not be empty.
MedianInterval medianIntervalOf(std::vector<double> values);

// The speed-up serial / parallel with the interval that follows from the two:
// each end of the speed-up pairs one end of the serial interval with the other
// end of the parallel one, so that every quotient the two intervals allow lies
// inside it. Its coverage is at least the sum of the two shortfalls below one.
MedianInterval speedUpInterval(const MedianInterval& serial, const MedianInterval& parallel);
