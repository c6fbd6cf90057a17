#pragma once

#include <set>
#include <vector>

// The keys a table of rows is read by, whatever the file it came from.

// Each size once, in the order of rows ordered by size.
template <typename Row>
std::vector<int> sizesInOrder(const std::vector<Row>& rows) {
    std::vector<int> found;
    for (const Row& row : rows)
        if (found.empty() || found.back() != row.size) found.push_back(row.size);
    return found;
}

// Each value of one field of the rows once, smallest first.
template <typename Row>
std::vector<int> distinctValues(const std::vector<Row>& rows, int Row::*field) {
    std::set<int> found;
    for (const Row& row : rows) found.insert(row.*field);
    return {found.begin(), found.end()};
}
