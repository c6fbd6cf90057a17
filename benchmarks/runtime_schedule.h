#pragma once

#include "harness/schedule_setting.h"

// The schedule of this process's loops written schedule(runtime), set by the
// runtime's own call: it takes effect at the next such loop, with no new
// process, and reaches no loop whose schedule is written in it.

// Sets the schedule of the calling thread's next schedule(runtime) loops (the
// teams it starts inherit it).
void applyScheduleSetting(const ScheduleSetting& setting);

// The schedule the runtime holds for the calling thread: what it was told,
// not what a loop did with it (the placement record says that).
ScheduleSetting appliedScheduleSetting();
