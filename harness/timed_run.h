#pragma once

// One timed interval as measured.
struct TimedRun {
    double seconds;
    int grantedThreads;  // the team the runtime formed; may be below the request
};
