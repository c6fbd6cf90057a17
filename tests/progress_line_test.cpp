#include "programs/progress_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(ProgressText, SaysDoneOfAllElapsedAndTimeLeft) {
    struct Case {
        std::size_t done;
        double elapsed;
        double left;
        const char* expected;
    };
    const Case cases[] = {
        {0, 0.4, -1.0, "pi 0 of 180 measurements, 0:00 elapsed"},
        {12, 5.9, 70.2, "pi 12 of 180 measurements, 0:05 elapsed, about 1:10 left"},
        {179, 3599.99, 0.0, "pi 179 of 180 measurements, 59:59 elapsed, about 0:00 left"},
        {180, 3723.0, 90061.0, "pi 180 of 180 measurements, 1:02:03 elapsed, about 25:01:01 left"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(progressText("pi", c.done, 180, c.elapsed, c.left), c.expected);
}

// Times given, not measured: the estimate carries the time per unit of work
// over to the work left, but never to sizes far beyond those measured.
TEST(ProgressEstimate, CarriesTheTimeSoFarOnlyToSizesNearThoseMeasured) {
    struct Case {
        const char* name;
        double elapsed, doneWork, totalWork, largestDone, largestLeft;
        double expected;
    };
    const Case cases[] = {
        {"nothing done yet", 0.5, 0, 1e6, 0, 1e5, -1.0},
        {"half the work in 10 s", 10, 5e5, 1e6, 1e5, 1e5, 10},
        {"a quarter in 10 s", 10, 2.5e5, 1e6, 2e5, 1e6, 30},
        {"nothing left", 10, 1e6, 1e6, 1e5, 0, 0},
        {"the next size ten times the largest done", 1, 1e3, 1.1e4, 1e3, 1e4, 10},
        // pi at 1000 and 2147483647: the small size's few milliseconds say
        // nothing of the large one's time.
        {"the next size beyond ten times the largest done", 1, 1e3, 1.1e4, 1e3, 1.0001e4, -1.0},
        {"1000 steps, then 2147483647", 0.01, 3e3, 3e3 + 3 * 2147483647.0, 1e3, 2147483647.0, -1.0},
        {"once the large size is timed", 2.1, 3e3 + 2147483647.0, 3e3 + 3 * 2147483647.0,
         2147483647.0, 2147483647.0, 4.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(
            estimatedSecondsLeft(c.elapsed, c.doneWork, c.totalWork, c.largestDone, c.largestLeft),
            c.expected, 1e-4);
    }
}

std::string contentOf(std::FILE* file) {
    std::rewind(file);
    std::string content;
    for (int c; (c = std::fgetc(file)) != EOF;) content += static_cast<char>(c);
    return content;
}

// Each line covers the whole of the one before; clearing blanks it and
// leaves the cursor at the start, for whatever is printed next.
TEST(ProgressLine, DrawsOverItselfAndClearsToTheStartOfTheLine) {
    std::FILE* terminal = std::tmpfile();
    ASSERT_NE(terminal, nullptr);
    ProgressLine line(terminal);
    line.clear();  // nothing shown: nothing to clear
    line.show("long text");
    line.show("short");
    line.clear();
    line.clear();
    line.show("again");
    EXPECT_EQ(contentOf(terminal), "\rlong text\rshort    \r     \r\ragain");
    std::fclose(terminal);
}

}  // namespace
