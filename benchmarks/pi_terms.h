#pragma once

#include <algorithm>

// The pi loop works through its steps in blocks: the terms 4 / (x*x + 1) of a
// block are independent of one another, so the compiler computes them with
// vector instructions, and the block's terms are then added one by one in step
// order. The sum is thus bit for bit the plain loop's, while the divisions of
// one block overlap the additions of the one before. Small blocks keep that
// overlap within the processor's reach, and the division of steps among the
// threads within one block of the plain loop's.
inline constexpr int piBlockSize = 32;

// Blocks, steps and counts are plain ints: the last step is nbPas itself, so
// nothing here passes INT_MAX, and on 32-bit x86 a 64-bit counter would cost
// a pair of registers and a trip through the x87 unit to convert it.
inline int piBlockCount(int nbPas) {
    return nbPas / piBlockSize + (nbPas % piBlockSize != 0 ? 1 : 0);
}

// Adds the terms of the steps of block `block` (steps are numbered from 1) to
// sum, in order, and returns the new sum. Inlined, so that the serial and the
// parallel loops each keep the whole block in registers and the call costs nothing.
[[gnu::always_inline]] inline double addPiTermsOfBlock(int block, int nbPas, double step,
                                                       double sum) {
    const int first = block * piBlockSize + 1;
    const int count = std::min(piBlockSize, nbPas - first + 1);
    // Integers below 2^53 convert to double exactly, so first + j and the
    // subtraction of 0.5 are exact: x is the plain loop's (i - 0.5) * step.
    const double firstStep = static_cast<double>(first);
    double terms[piBlockSize];
    for (int j = 0; j < count; ++j) {
        const double x = (firstStep + j - 0.5) * step;
        terms[j] = 4.0 / (x * x + 1.0);
    }
    for (int j = 0; j < count; ++j) sum = terms[j] + sum;
    return sum;
}
