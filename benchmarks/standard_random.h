#pragma once

#include <cstdlib>

// The standard library's pseudo-random sequence as rand() gives it when never
// seeded, reduced to 0..32767.
//
// glibc's rand() takes a lock around every draw, which made filling the
// vectors cost more than all their timed additions; there the sequence runs
// on a state of its own through random_r, which is the same generator without
// the lock, seeded with 1 as an unseeded rand() is. Elsewhere it is rand().
class StandardSequence {
public:
    StandardSequence();
    int next15();

private:
#if defined(__GLIBC__)
    random_data data{};
    char state[128] = {};  // the size of rand()'s own state
#endif
};

// The program's one sequence, running on from call to call.
int nextRandom15();
