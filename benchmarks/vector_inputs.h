#pragma once

// The inputs of the vector addition as one process fills them from a fresh
// standard sequence: a[i] and b[i] take its draws in turn, each over 32767.
// Items [firstItem, firstItem + count) of those vectors go to a[0..count) and
// b[0..count), so that a rank holding a block holds what the whole vectors
// hold there.
void fillVectorInputs(float* a, float* b, int firstItem, int count);
