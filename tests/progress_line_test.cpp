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
