/*
 * Checks a confidence interval for the median that is built from order statistics, from the choice
 * of ranks up to the interval of a speed-up. The ranks and their coverage are compared with a
 * table computed independently, then with bounds for a run count far beyond the table. Small
 * samples next show those ranks being applied to unsorted times. The last tests cover the
 * half-width of an asymmetric interval and the division of a serial interval by a parallel one.
 */
#include "harness/median_interval.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Ranks and exact coverage of the distribution-free 95% interval of the median,
// computed apart from the code with Debian's Python and SciPy:
//   from scipy.stats import binom
//   k = max(1, int(binom.ppf(0.025, n, 0.5)))
//   print(n, k, n - k + 1, 1 - 2 * binom.cdf(k - 1, n, 0.5))
struct RanksCase {
    // Ranks count from 1 in the sorted runs, so the lower rank 1 is the smallest time and the
    // upper rank nbRuns the largest.
    int nbRuns;
    int lowerRank;
    int upperRank;
    double coverage;
};

// The ranks mirror each other: upper = n - lower + 1. For 9 runs that is 2 and 8, with coverage 1
// - 2 * (1 + 9) / 512 = 0.9609375. Up to 5 runs even the full range stays below 95%, at 1 - 2 /
// 2^n, so the lowest and highest are used and the coverage tells the shortfall.
const RanksCase ranksTable[] = {
    {1, 1, 1, 0.0000000000},     {2, 1, 2, 0.5000000000},     {3, 1, 3, 0.7500000000},
    {4, 1, 4, 0.8750000000},     {5, 1, 5, 0.9375000000},     {6, 1, 6, 0.9687500000},
    {7, 1, 7, 0.9843750000},     {8, 1, 8, 0.9921875000},     {9, 2, 8, 0.9609375000},
    {10, 2, 9, 0.9785156250},    {11, 2, 10, 0.9882812500},   {12, 3, 10, 0.9614257812},
    {13, 3, 11, 0.9775390625},   {14, 3, 12, 0.9870605469},   {15, 4, 12, 0.9648437500},
    {16, 4, 13, 0.9787292480},   {17, 5, 13, 0.9509582520},   {18, 5, 14, 0.9691162109},
    {19, 5, 15, 0.9807891846},   {20, 6, 15, 0.9586105347},   {21, 6, 16, 0.9733963013},
    {22, 6, 17, 0.9830994606},   {23, 7, 17, 0.9653103352},   {24, 7, 18, 0.9773441553},
    {25, 8, 18, 0.9567147493},   {26, 8, 19, 0.9710407257},   {27, 8, 20, 0.9808427095},
    {28, 9, 20, 0.9643018618},   {29, 9, 21, 0.9758804552},   {30, 10, 21, 0.9572260547},
    {40, 14, 27, 0.9615226917},  {50, 18, 33, 0.9671608624},  {80, 31, 50, 0.9670073816},
    {100, 40, 61, 0.9647997998},
};

TEST(MedianIntervalRanks, MatchTheBinomialQuantilesForEveryRunCount) {
    for (const RanksCase& expected : ranksTable) {
        SCOPED_TRACE(expected.nbRuns);
        const MedianIntervalRanks ranks = medianIntervalRanks(expected.nbRuns);
        EXPECT_EQ(ranks.lowerRank, expected.lowerRank);
        EXPECT_EQ(ranks.upperRank, expected.upperRank);
        // The table is rounded to ten decimals, so the tolerance is kept just above that rounding.
        EXPECT_NEAR(ranks.coverage, expected.coverage, 1e-9);
    }
}

TEST(MedianIntervalRanks, AThousandRunsNeitherUnderflowNorLeaveTheMiddle) {
    const MedianIntervalRanks ranks = medianIntervalRanks(1000);
    // The normal approximation puts the lower rank near 500 - 1.96 * 15.8, about 469, well inside
    // these bounds.
    EXPECT_LT(ranks.lowerRank, 500);
    EXPECT_GT(ranks.lowerRank, 400);
    EXPECT_EQ(ranks.upperRank, 1001 - ranks.lowerRank);
    EXPECT_GE(ranks.coverage, wantedMedianCoverage);
    // The upper bound on coverage catches ranks that are valid but needlessly far apart.
    EXPECT_LT(ranks.coverage, 0.97);
}

TEST(MedianIntervalOf, FiveRunsSpanTheLowestToTheHighest) {
    // The times are given out of order, so the function has to sort them before applying ranks 1
    // and 5. Coverage is 1 - 2 / 32 = 0.9375.
    const MedianInterval interval = medianIntervalOf({0.30, 0.10, 0.50, 0.20, 0.40});
    EXPECT_DOUBLE_EQ(interval.lower, 0.10);
    EXPECT_DOUBLE_EQ(interval.median, 0.30);
    EXPECT_DOUBLE_EQ(interval.upper, 0.50);
    EXPECT_DOUBLE_EQ(interval.coverage, 0.9375);
}

TEST(MedianIntervalOf, NineRunsDropTheExtremeOnEachSide) {
    // The values 1 to 9 equal their own ranks, so the results show directly that ranks 2, 5 and 8
    // were read.
    const MedianInterval interval = medianIntervalOf({9, 1, 8, 2, 7, 3, 6, 4, 5});
    EXPECT_DOUBLE_EQ(interval.lower, 2);
    EXPECT_DOUBLE_EQ(interval.median, 5);
    EXPECT_DOUBLE_EQ(interval.upper, 8);
}

TEST(MedianIntervalOf, OneRunHasNoCoverageAndNoWidth) {
    const MedianInterval interval = medianIntervalOf({0.25});
    EXPECT_DOUBLE_EQ(interval.lower, 0.25);
    EXPECT_DOUBLE_EQ(interval.upper, 0.25);
    // With one run the formula gives 1 - 2 * 0.5, exactly zero, so no tolerance is needed.
    EXPECT_EQ(interval.coverage, 0.0);
    EXPECT_EQ(interval.halfWidth(), 0.0);
}

TEST(MedianInterval, HalfWidthIsTheLargerSide) {
    // The sides are 0.20 below and 0.05 above the median; the larger one is kept, and dividing it
    // by the median 1.00 gives the relative figure.
    const MedianInterval belowWider{0.80, 1.00, 1.05, 0.9375};
    EXPECT_DOUBLE_EQ(belowWider.halfWidth(), 0.20);
    EXPECT_DOUBLE_EQ(belowWider.relativeHalfWidth(), 0.20);
    // Here the upper side is larger, 0.5 against 0.1, and 0.5 / 2.0 gives 0.25. A median other
    // than 1 tells the absolute and relative widths apart.
    const MedianInterval aboveWider{1.9, 2.0, 2.5, 0.9375};
    EXPECT_DOUBLE_EQ(aboveWider.halfWidth(), 0.5);
    EXPECT_DOUBLE_EQ(aboveWider.relativeHalfWidth(), 0.25);
}

TEST(SpeedUpInterval, PairsEachSerialEndWithTheOtherParallelEnd) {
    const MedianInterval serial{0.9, 1.0, 1.2, 0.9375};
    const MedianInterval parallel{0.4, 0.5, 0.6, 0.9375};
    // The slowest speed-up pairs the shortest serial time with the longest parallel one, 0.9 / 0.6
    // = 1.5, and the fastest is 1.2 / 0.4 = 3. Dividing like ends would give a range that is too
    // narrow.
    const MedianInterval speedUp = speedUpInterval(serial, parallel);
    EXPECT_DOUBLE_EQ(speedUp.lower, 0.9 / 0.6);
    EXPECT_DOUBLE_EQ(speedUp.median, 2.0);
    EXPECT_DOUBLE_EQ(speedUp.upper, 1.2 / 0.4);
    // The two chances of a miss are added: 1 - (0.0625 + 0.0625) = 0.875. This holds without
    // assuming independence; multiplying the coverages would give about 0.879.
    EXPECT_DOUBLE_EQ(speedUp.coverage, 0.875);
    EXPECT_LE(speedUp.lower, speedUp.median);
    EXPECT_GE(speedUp.upper, speedUp.median);
}

}  // namespace
