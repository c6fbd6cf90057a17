#pragma once

#include <string>

// printf into a string of whatever length the result needs: a figure is never
// cut short by the space set aside for it.
std::string printed(const char* format, ...)
    __attribute__((format(OMP_SPEEDUP_PRINTF_FORMAT, 1, 2)));

// A count and its noun: "1 rank", "2 ranks".
std::string plural(int count, const char* one, const char* many);
