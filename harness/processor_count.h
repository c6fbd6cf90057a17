#pragma once

// The processors this process may run on, as the OpenMP run time counts them.
int processorCount();
