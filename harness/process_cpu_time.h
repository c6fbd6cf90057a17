#pragma once

// The processor time all threads of this process have used so far, in
// seconds, or a negative value where the system does not keep it finely
// enough to time a single run of a few microseconds.
double processCpuSeconds();

// What processCpuSeconds measures here, in a few words for whoever reads the
// figures ("" where it returns nothing).
const char* processCpuTimeSource();
