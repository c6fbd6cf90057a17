#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// One line of a terminal that redraws itself: each show() writes over the
// last, clear() leaves the line blank with the cursor at its start, so that
// other output goes on from there. Only carriage returns and blanks, which
// every terminal and the Windows console take alike.
class ProgressLine {
public:
    explicit ProgressLine(std::FILE* terminal) : terminal(terminal) {}
    void show(const std::string& text);
    void clear();

private:
    std::FILE* terminal;
    std::size_t shownLength = 0;
};

// "vector 12 of 180 measurements, 0:05 elapsed, about 1:10 left"; the
// estimate is left out while it is negative (nothing to base it on).
std::string progressText(const char* benchmark, std::size_t done, std::size_t total,
                         double elapsedSeconds, double secondsLeft);

// The time a study has left: the time so far per unit of work done (a
// measurement's work is its size), carried over to the work left. A size
// beyond extrapolationReach times the largest measured is too far for that:
// small sizes' times are mostly what every run costs whatever its size, so
// until it is nearer the estimate is -1 (none), as it is before any work.
inline constexpr double extrapolationReach = 10;
double estimatedSecondsLeft(double elapsedSeconds, double doneWork, double totalWork,
                            double largestSizeDone, double largestSizeLeft);

// "0:05", "12:34", "1:02:03": whole seconds, rounded down.
std::string durationText(double seconds);
