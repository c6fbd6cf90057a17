#pragma once

// Figures fixed by what is measured, shared by the programs that measure and
// the report that checks and explains their files.

// Seconds. A timed interval of a sweep takes microseconds to seconds: none
// lasts a day, and a file that says otherwise holds something else.
inline constexpr double longestTimedInterval = 86400;

// A team of p threads is at most 64 p times as fast as one thread: more would
// need each thread to outrun the serial loop 64 times over, which no cache does.
inline constexpr double mostSpeedUpPerThread = 64;

// The vector addition moves 12 bytes an element: two floats read, one written.
inline constexpr int bytesPerVectorElement = 3 * static_cast<int>(sizeof(float));

// A speed-up above the ideal by more than 5%: beyond the rounding and jitter of
// a cell that merely reaches it.
inline constexpr double beyondTheIdeal = 1.05;
