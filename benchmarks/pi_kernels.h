#pragma once

// Midpoint-rule terms of the integral of 4/(1+x^2) over [0, 1]: for i = 1..nbPas,
// x = (i - 0.5) * step and som += 4 / (x*x + 1), added in that order, so the sum
// is bit for bit the plain loop's. step * som estimates pi.
void sumPiTermsSerial(int nbPas, double step, double& som);

// The same sum shared statically over a team of nbThreads threads, each adding
// one contiguous range of steps in order, under a sum reduction into som.
// Returns the team size the runtime actually granted.
int sumPiTermsParallel(int nbPas, double step, int nbThreads, double& som);

// The same for the blocks firstBlock..endBlock-1 of a loop of nbPas steps
// (piBlockSize steps a block, the last one maybe shorter): one process's share
// of the loop when it is split over several.
int sumPiTermsOfBlocksParallel(int firstBlock, int endBlock, int nbPas, double step, int nbThreads,
                               double& som);
