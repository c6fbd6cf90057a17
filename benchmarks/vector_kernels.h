#pragma once

// c[i] = b[i] + a[i] for i in 0..size-1.
void addVectorsSerial(const float* a, const float* b, float* c, int size);

// The same loop shared statically over a team of nbThreads threads. Returns the
// team size the runtime actually granted.
int addVectorsParallel(const float* a, const float* b, float* c, int size, int nbThreads);
