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

// The midpoint rule overestimates this integral, by about 1/(12 n^2) for n steps:
// its estimates lie from pi (printed with six decimals, 3.141593, less a last
// digit of rounding) up to 3.2, the estimate of a single step.
inline constexpr double lowestPiEstimate = 3.141592;
inline constexpr double highestPiEstimate = 3.2;

// out_limits.csv. A fork/join cost is a region's time less its body's, so it
// may come out a little below zero; either way it is a timed interval.
inline constexpr double mostForkJoinMicroseconds = longestTimedInterval * 1e6;
// A petabyte a second: a thousand times what the fastest memories move.
inline constexpr double mostGigabytesPerSecond = 1e6;
// A tebibyte of cache, in KiB: beyond every processor's.
inline constexpr double mostCacheKiB = 1024.0 * 1024 * 1024;
