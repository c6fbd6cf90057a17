#include <gtest/gtest.h>

#include "harness/process_end.h"

// The test program ends the way the programs it tests end, so that what the
// OpenMP runtime leaves behind at exit cannot hang it (harness/process_end.h).
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    endProcess(RUN_ALL_TESTS());
}
