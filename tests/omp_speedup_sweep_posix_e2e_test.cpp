// omp-speedup-sweep under limits on the memory a process may use.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/csv_lines.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/subprocess.h"

namespace {

// 2 GiB of address space or data against three vectors of 200000000 floats
// (2.4 GB): refused before anything is allocated, written or created.
TEST(OmpSpeedupSweep, RefusesVectorsBeyondAMemoryLimitInForce) {
    if (OMP_SPEEDUP_ADDRESS_SANITIZER) GTEST_SKIP() << "AddressSanitizer needs the address space";
    struct Case {
        const char* limit;
        const char* source;
    };
    for (const Case c : {Case{"ulimit -v 2097152", "ulimit -v, RLIMIT_AS"},
                         Case{"ulimit -d 2097152", "ulimit -d, RLIMIT_DATA"}}) {
        SCOPED_TRACE(c.limit);
        ScratchDirectory scratch;
        const ProcessOutcome outcome =
            runProcess(ProcessSpec{"/bin/sh",
                                   {"-c", std::string(c.limit) + " && exec \"$0\" \"$@\"",
                                    OMP_SPEEDUP_SWEEP_EXE, "--benchmark", "vector", "--sizes",
                                    "200000000", "--out", "new"},
                                   scratch.path(),
                                   {},
                                   {}},
                       std::chrono::minutes(1));
        EXPECT_EQ(outcome.exitStatus, 2);
        const auto lines = splitLines(outcome.err);
        ASSERT_GE(lines.size(), 1u);
        EXPECT_EQ(lines[0],
                  std::string("omp-speedup-sweep: --sizes: the vectors of size 200000000 take "
                              "2289 MiB, more than the 2048 MiB this process may use (") +
                      c.source + ")");
        EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
    }
}

}  // namespace
