#include "harness/directory_lock.h"

#include <gtest/gtest.h>

#include "tests/support/scratch_directory.h"

namespace {

using Outcome = DirectoryLock::Outcome;

// Two holders in one process stand for two runs: the lock belongs to the
// holder, not to the process, so the second is refused without waiting.
TEST(DirectoryLock, IsHeldByOneHolderAtATimeAndFreedWithIt) {
    ScratchDirectory scratch;
    {
        const DirectoryLock first(scratch.path());
        ASSERT_EQ(first.outcome(), Outcome::held) << first.reason();
        const DirectoryLock second(scratch.path());
        EXPECT_EQ(second.outcome(), Outcome::inUse) << second.reason();
        EXPECT_FALSE(second.reason().empty());
    }
    const DirectoryLock afterwards(scratch.path());
    EXPECT_EQ(afterwards.outcome(), Outcome::held) << afterwards.reason();
}

TEST(DirectoryLock, LocksEachDirectoryOnItsOwn) {
    ScratchDirectory one;
    ScratchDirectory other;
    const DirectoryLock first(one.path());
    const DirectoryLock second(other.path());
    EXPECT_EQ(first.outcome(), Outcome::held) << first.reason();
    EXPECT_EQ(second.outcome(), Outcome::held) << second.reason();
}

TEST(DirectoryLock, AMissingDirectoryCannotBeLocked) {
    ScratchDirectory scratch;
    const DirectoryLock lock(scratch / "missing");
    EXPECT_EQ(lock.outcome(), Outcome::unavailable);
    EXPECT_FALSE(lock.reason().empty());
}

}  // namespace
