/*
 * Replays a fresh sequence up to a block's first item, then fills the block.
 */
#include "benchmarks/vector_inputs.h"

#include "benchmarks/standard_random.h"

void fillVectorInputs(float* a, float* b, int firstItem, int count) {
    StandardSequence sequence;
    // Two draws an item before the block.
    for (long long skipped = 0; skipped < 2LL * firstItem; ++skipped) sequence.next15();
    // With firstItem 3, six draws are gone: a[0] takes the seventh, b[0] the eighth.
    for (int i = 0; i < count; ++i) {
        a[i] = static_cast<float>(sequence.next15()) / 32767.0f;
        b[i] = static_cast<float>(sequence.next15()) / 32767.0f;
    }
}
