#pragma once

// Tell the optimiser that a value is used and that memory may have been read,
// without costing an instruction. A timed loop whose result nothing reads can
// otherwise be deleted, leaving a timed interval with nothing in it.
template <typename T>
inline void keepObservable(T& value) {
    asm volatile("" : : "r,m"(value) : "memory");
}

// Tell the optimiser that all memory may have been read, so stores made before
// this point (such as a vector sum nobody reads) must really happen.
inline void keepStoresObservable() { asm volatile("" : : : "memory"); }
