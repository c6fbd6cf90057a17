/*
 * Asks the OpenMP run time for its processor count.
 */
#include "harness/processor_count.h"

#include <omp.h>

int processorCount() { return omp_get_num_procs(); }
