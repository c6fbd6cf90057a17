#pragma once

#include <cstdint>

// The pi loop in the forms the kernels are measured against. Both add the same
// terms in the same order as the kernels, so all sums agree to the bit.

// The earlier kernel: a plain loop with a 32-bit counter, which compilers do
// not vectorise.
void sumPiTermsIntCounter(int nbPas, double step, double& som);

// The simplest loop with a 64-bit counter: where the processor can convert
// 64-bit integers in vector registers, compilers vectorise its divisions.
void sumPiTermsPlain64(std::int64_t nbPas, double step, double& som);
