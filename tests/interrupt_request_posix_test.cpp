// A program that lets Ctrl-C end it blanks its progress line first.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "harness/interrupt_request.h"
#include "programs/progress_line.h"

namespace {

struct Ended {
    std::string err;
    int status;
};

// A child draws `lines` on its standard error (a pipe here), then gets SIGINT.
Ended interruptedAfterDrawing(const std::vector<std::string>& lines, bool clearFirst) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {"", -1};
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        blankLineWhenInterrupted();
        ProgressLine line(stderr);
        for (const std::string& text : lines) line.show(text);
        if (clearFirst) line.clear();
        raise(SIGINT);
        _exit(0);  // not reached: the signal ends the child
    }
    close(pipeEnds[1]);
    Ended ended{"", 0};
    char buffer[256];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        ended.err.append(buffer, n);
    close(pipeEnds[0]);
    waitpid(child, &ended.status, 0);
    return ended;
}

TEST(BlankLineWhenInterrupted, BlanksTheLineShownThenEndsByTheSignal) {
    const Ended ended =
        interruptedAfterDrawing({"vector 3 of 6 measurements, 0:01 elapsed"}, false);
    EXPECT_EQ(ended.err,
              "\rvector 3 of 6 measurements, 0:01 elapsed\r" + std::string(40, ' ') + "\r");
    ASSERT_TRUE(WIFSIGNALED(ended.status));
    EXPECT_EQ(WTERMSIG(ended.status), SIGINT);
}

// The line's width is the last one drawn, blanks over a longer one included.
TEST(BlankLineWhenInterrupted, BlanksAsWideAsTheLastLineDrawn) {
    const Ended ended = interruptedAfterDrawing({"a long line", "short"}, false);
    EXPECT_EQ(ended.err, "\ra long line\rshort      \r     \r");
    ASSERT_TRUE(WIFSIGNALED(ended.status));
    EXPECT_EQ(WTERMSIG(ended.status), SIGINT);
}

TEST(BlankLineWhenInterrupted, WritesNothingMoreWhenNoLineIsShown) {
    const Ended ended = interruptedAfterDrawing({"done"}, true);
    EXPECT_EQ(ended.err, "\rdone\r    \r");
    ASSERT_TRUE(WIFSIGNALED(ended.status));
    EXPECT_EQ(WTERMSIG(ended.status), SIGINT);
}

}  // namespace
