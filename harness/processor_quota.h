#pragma once

// The processor time the system lets this process and its children use, in
// processors' worth (1.5: one and a half processors' time a second), as a
// control group's cpu.max or a job's rate limit sets it; 0 when none is set.
double processorQuota();
