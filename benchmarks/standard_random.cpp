#include "benchmarks/standard_random.h"

#include <cstdint>

// RAND_MAX + 1 is a multiple of 32768 wherever RAND_MAX is 2^15 - 1 or
// 2^31 - 1, so the remainder stays uniform.
#if defined(__GLIBC__)

StandardSequence::StandardSequence() { initstate_r(1, state, sizeof state, &data); }

int StandardSequence::next15() {
    std::int32_t value = 0;
    random_r(&data, &value);
    return value % 32768;
}

#else

StandardSequence::StandardSequence() = default;

int StandardSequence::next15() { return std::rand() % 32768; }

#endif

int nextRandom15() {
    static StandardSequence sequence;
    return sequence.next15();
}
