#pragma once

// The share of one rank when a loop of `count` items is split over nbRanks
// processes: contiguous, in rank order, and near-equal, the first
// count % nbRanks ranks taking one item more than the rest.
struct RankBlock {
    int begin;  // first item
    int end;    // one past the last item

    int length() const { return end - begin; }
};

// 64-bit arithmetic: rank * count may pass INT_MAX on the way.
inline RankBlock rankBlock(int count, int rank, int nbRanks) {
    const long long base = count / nbRanks;
    const long long extra = count % nbRanks;
    const long long begin = rank * base + (rank < extra ? rank : extra);
    const long long length = base + (rank < extra ? 1 : 0);
    return RankBlock{static_cast<int>(begin), static_cast<int>(begin + length)};
}
