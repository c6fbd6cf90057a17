/*
 * Compares cache descriptions, converts a cache's level and kind to a short tag and back, and
 * counts the processors in a list such as "0-3,8". The readers are strict: text that does not
 * parse is reported, by false or by 0.
 */
#include "harness/cache_level.h"

#include <charconv>
#include <tuple>

namespace {

// Moves at past the number only on success. No sign or leading space is accepted, and an
// overflowing number fails.
bool readWholeNumber(const char*& at, const char* end, std::uintmax_t& value) {
    const auto [next, error] = std::from_chars(at, end, value);
    if (error != std::errc()) return false;
    at = next;
    return true;
}

}  // namespace

bool operator==(const CacheLevel& a, const CacheLevel& b) {
    return std::tie(a.level, a.kind, a.sizeKiB, a.nbSharing, a.sharedBy) ==
           std::tie(b.level, b.kind, b.sizeKiB, b.nbSharing, b.sharedBy);
}

// A unified cache of level 2 gives "2", a level 1 data cache "1d".
std::string cacheLevelTag(const CacheLevel& cache) {
    return std::to_string(cache.level) +
           (cache.kind == 'u' ? std::string() : std::string(1, cache.kind));
}

bool readCacheLevelTag(const std::string& tag, CacheLevel& cache) {
    int level = 0;
    const char* end = tag.data() + tag.size();
    const auto [next, error] = std::from_chars(tag.data(), end, level);
    if (error != std::errc() || level < 1) return false;
    const std::string rest(next, end);
    if (!rest.empty() && rest != "d" && rest != "i") return false;
    CacheLevel named;
    named.level = level;
    named.kind = rest.empty() ? 'u' : rest[0];
    // One spelling only: "02" or "2u" is no tag this program wrote.
    if (cacheLevelTag(named) != tag) return false;
    // Written only once the whole tag has passed, so a refused tag leaves cache untouched; the
    // other fields are never set here.
    cache.level = named.level;
    cache.kind = named.kind;
    return true;
}

// "0-3,8" gives 4 + 1 = 5. Empty or malformed text gives 0, and so does a trailing newline, so the
// caller must strip it. Overlapping ranges are counted twice.
int processorsInList(const std::string& list) {
    const char* at = list.data();
    const char* end = at + list.size();
    int count = 0;
    while (at != end) {
        std::uintmax_t first = 0;
        if (!readWholeNumber(at, end, first)) return 0;
        std::uintmax_t last = first;
        if (at != end && *at == '-' && !readWholeNumber(++at, end, last)) return 0;
        if (last < first) return 0;
        count += static_cast<int>(last - first + 1);
        // Steps over the comma as it checks it, so the next pass starts at a number.
        if (at != end && *at++ != ',') return 0;
    }
    return count;
}
