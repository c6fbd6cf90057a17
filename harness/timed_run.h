#pragma once

// One timed interval as measured.
struct TimedRun {
    double seconds;
    int grantedThreads;  // the team the runtime formed; may be below the request
    // The process's processor time (all threads) from just before the interval
    // to just after it; negative where the system does not keep it finely.
    double cpuSeconds = -1.0;
    // Involuntary context switches of the process from just before the
    // interval to just after it; -1 where the system does not count them.
    long long involuntarySwitches = -1;
};
