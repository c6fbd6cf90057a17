#pragma once

// The vector and pi loops with their schedule left to the runtime
// (schedule(runtime)), for a study that compares schedules: set with
// applyScheduleSetting or OMP_SCHEDULE. The static kernels beside them
// (vector_kernels.h, pi_kernels.h) stay as they are for every other
// measurement. Under OMP_SCHEDULE=static each gives its static kernel's
// result bit for bit. With no schedule set, the runtime picks its own
// (libgomp: dynamic,1), so a study sets one for every setting it measures.

// c[i] = b[i] + a[i] for i in 0..size-1, a chunk counting elements. Returns
// the team size the runtime actually granted.
int addVectorsRuntimeSchedule(const float* a, const float* b, float* c, int size, int nbThreads);

// The pi sum over blocks of piBlockSize (32) steps: a chunk counts blocks, so
// dynamic,4 hands out 128 steps at a time. Each thread adds its blocks in the
// order it takes them, and the team's sums are joined by the reduction: under
// a schedule other than static the blocks fall to the threads differently
// from one run to the next, and the estimate may differ in its last bits
// (within 1e-12 of the static kernel's at the sizes of a study), never in the
// digits the result files keep. Returns the team size granted.
int sumPiTermsRuntimeSchedule(int nbPas, double step, int nbThreads, double& som);
