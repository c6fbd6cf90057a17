#include "programs/progress_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "programs/sweep_watcher.h"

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

namespace {

// The lines drawn on a fake terminal, each redraw or clearing one entry,
// trailing blanks left off.
std::vector<std::string> drawnLines(std::FILE* terminal) {
    std::vector<std::string> lines;
    for (const char c : contentOf(terminal)) {
        if (c == '\r') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
    return lines;
}

Study studyOf(std::vector<int> sizes, std::vector<int> teams, bool inRounds) {
    Study study;
    study.sizes = std::move(sizes);
    study.teamSizes = std::move(teams);
    study.inRounds = inRounds;
    return study;
}

}  // namespace

// The line names the measurement under way by the plan: the serial runs of
// a size, then its teams upwards; a finished study names none, and the line
// is gone, cursor at the start, when the watcher is done.
TEST(SweepWatcherProgress, NamesTheBenchmarkSizeAndTeamThatRunAndClearsAtTheEnd) {
    std::FILE* terminal = std::tmpfile();
    ASSERT_NE(terminal, nullptr);
    const std::vector<TimedRun> runs;
    {
        SweepWatcher watcher(1, studyOf({1000, 2000}, {2, 3}, false), terminal);
        watcher.startBenchmark("vector");
        for (const int size : {1000, 2000}) {
            for (const int team : {watchedSerialThreads, 2, 3})
                watcher.measured(FiledMeasurement{"vector", size, team, runs});
        }
        watcher.finish();
    }
    const std::vector<std::string> lines = drawnLines(terminal);
    ASSERT_EQ(lines.size(), 9u);
    const std::vector<std::string> expectedStarts = {
        "vector size 1000, serial: 0 of 6 measurements, ",
        "vector size 1000, team 2: 1 of 6 measurements, ",
        "vector size 1000, team 3: 2 of 6 measurements, ",
        "vector size 2000, serial: 3 of 6 measurements, ",
        "vector size 2000, team 2: 4 of 6 measurements, ",
        "vector size 2000, team 3: 5 of 6 measurements, ",
        "vector 6 of 6 measurements, "};
    for (std::size_t i = 0; i < expectedStarts.size(); ++i)
        EXPECT_EQ(lines[i].rfind(expectedStarts[i], 0), 0u) << lines[i];
    EXPECT_EQ(lines[7], "");  // blanked
    EXPECT_EQ(lines[8], "");  // and back at the start
    std::fclose(terminal);
}

// A study in rounds runs a size's serial loop and teams by turns: the line
// names the size only.
TEST(SweepWatcherProgress, NamesNoSingleTeamWhenASizeRunsInRounds) {
    std::FILE* terminal = std::tmpfile();
    ASSERT_NE(terminal, nullptr);
    {
        SweepWatcher watcher(2, studyOf({500}, {2}, true), terminal);
        watcher.startBenchmark("pi");
    }
    const std::vector<std::string> lines = drawnLines(terminal);
    ASSERT_EQ(lines.size(), 3u);  // drawn, then cleared as the watcher goes
    EXPECT_EQ(lines[0].rfind("pi size 500, serial and teams in turn: 0 of 4 measurements, ", 0), 0u)
        << lines[0];
    std::fclose(terminal);
}

// Without a terminal nothing is drawn, however the study goes.
TEST(SweepWatcherProgress, DrawsNothingWithoutATerminal) {
    const std::vector<TimedRun> runs;
    SweepWatcher watcher(1, studyOf({1000}, {2}, false), nullptr);
    watcher.startBenchmark("vector");
    watcher.measured(FiledMeasurement{"vector", 1000, watchedSerialThreads, runs});
    EXPECT_FALSE(watcher.stopRequested());
    watcher.beforeConsoleLine();
    watcher.finish();
    EXPECT_EQ(watcher.nbMeasured(), 1u);
}
