#include "harness/current_processor.h"

#include <windows.h>

// The number within the thread's processor group: on a machine of more than
// 64 logical processors, two threads may report one number from two groups.
int currentProcessor() { return static_cast<int>(GetCurrentProcessorNumber()); }

// Windows reads a thread's mask back only by setting a new one: nothing to say
// here without changing it.
std::vector<int> threadAllowedProcessors() { return {}; }
