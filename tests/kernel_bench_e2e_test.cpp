// The real omp-speedup-kernel-bench: it checks its loops against one another
// and prints every figure; what the figures are is for the machine to say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/csv_lines.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/subprocess.h"

namespace {

// Reads the report in one pass, taking the lines per size and the closing summary by their shape.
// Figures are checked for sign and order, never for a value, since they depend on the machine.
TEST(KernelBench, PrintsTheStepCostsAndAReferenceSpeedUpPerSize) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome =
        runProcess(ProcessSpec{OMP_SPEEDUP_KERNEL_BENCH_EXE, {}, scratch.path(), {}, {}},
                   std::chrono::minutes(2));
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    const auto lines = splitLines(outcome.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], std::string("omp-speedup-kernel-bench ") + OMP_SPEEDUP_VERSION);
    int nbSizes = 0;
    double lowest = 0, medianOfSizes = 0, highest = 0;
    // Stays 0 if the summary line is never found. The three figures would then be 0 as well and
    // pass their order checks, so the later check of this value is what catches a missing line.
    int judgedFrom = 0;
    for (const std::string& line : lines) {
        int nbPas = 0;
        double speedUp = 0;
        // The colon matters: on a line reading "300000 steps and more" the scan stops after the
        // first number and returns 1, so the summary is not counted as a size.
        if (std::sscanf(line.c_str(), " %d steps: %lf", &nbPas, &speedUp) == 2) {
            // Ties each line to its place: after three sizes the next must be 400000. With the
            // count of ten below, the sizes have to run from 100000 to 1000000 in order, without a
            // gap or a repeat.
            EXPECT_EQ(nbPas, 100000 * (nbSizes + 1)) << line;
            EXPECT_GT(speedUp, 0.0) << line;
            ++nbSizes;
        }
        // Taken whole or not at all: a line of another section may start
        // with a number too.
        int from = 0;
        double low = 0, mid = 0, high = 0;
        if (std::sscanf(line.c_str(), " %d steps and more: lowest %lf, median %lf, highest %lf",
                        &from, &low, &mid, &high) == 4) {
            judgedFrom = from;
            lowest = low;
            medianOfSizes = mid;
            highest = high;
        }
    }
    EXPECT_EQ(nbSizes, 10) << outcome.out;
    EXPECT_EQ(judgedFrom, 300000) << outcome.out;
    EXPECT_LE(lowest, medianOfSizes);
    EXPECT_LE(medianOfSizes, highest);
    for (const char* form : {"earlier loop (32-bit counter)", "kernel (blocks of steps)",
                             "plain loop, 64-bit counter", "kernel / plain loop"}) {
        EXPECT_NE(outcome.out.find(form), std::string::npos) << form;
    }
}

// The vector addition on a cache line and 16 bytes past it: a section of its
// own, each placement's bandwidth and the ratio of their times given lowest,
// median and highest in that order.
TEST(KernelBench, SetsTheVectorsOnACacheLineBesideTheAllocatorsOffset) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome =
        runProcess(ProcessSpec{OMP_SPEEDUP_KERNEL_BENCH_EXE, {}, scratch.path(), {}, {}},
                   std::chrono::minutes(2));
    ASSERT_TRUE(outcome.exited);
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    const auto lines = splitLines(outcome.out);
    // Matched as a prefix, so whatever ends the heading is left open.
    const auto heading = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind(
                   "vector addition, 2 threads, 100000 floats a vector (in the caches): "
                   "GB/s at 12 bytes per element, ",
                   0) == 0;
    });
    ASSERT_NE(heading, lines.end()) << outcome.out;
    const char* const labels[] = {"vectors on a cache line", "16 bytes past a line (new float[])",
                                  "time 16 bytes past / on a line"};
    for (const char* label : labels) {
        SCOPED_TRACE(label);
        // Starts at the heading, so a line with the same label in an earlier section cannot be
        // taken for this one.
        const auto line = std::find_if(heading, lines.end(), [&](const std::string& text) {
            return text.rfind(std::string("  ") + label + " ", 0) == 0;
        });
        // Has to stop the test here, as the iterator is dereferenced next.
        ASSERT_NE(line, lines.end()) << outcome.out;
        double lowest = 0, median = 0, highest = 0;
        // Skips the indent of two and the label before scanning. Two of the labels contain a 16 of
        // their own, which must not be read as a figure.
        ASSERT_EQ(std::sscanf(line->c_str() + 2 + std::string(label).size(), " %lf %lf %lf",
                              &lowest, &median, &highest),
                  3)
            << *line;
        EXPECT_GT(lowest, 0.0);
        EXPECT_LE(lowest, median);
        EXPECT_LE(median, highest);
    }
}

// As in `omp-speedup-kernel-bench | head -1`, with the reader gone before
// the first line.
TEST(KernelBench, AStandardOutputPipeWithoutAReaderIsAFailure) {
    ScratchDirectory scratch;
    const ProcessOutcome outcome =
        runProcess(ProcessSpec{OMP_SPEEDUP_KERNEL_BENCH_EXE, {}, scratch.path(), {}, {}},
                   std::chrono::minutes(2), StandardOutput::closedPipe);
    // Writing to a pipe without a reader raises SIGPIPE on POSIX, which by default ends a process.
    // A normal exit shows that the program got the error back and could report it.
    ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    EXPECT_EQ(outcome.exitStatus, 1);
    const auto lines = splitLines(outcome.err);
    ASSERT_EQ(lines.size(), 1u) << outcome.err;
    EXPECT_EQ(lines[0].rfind("omp-speedup-kernel-bench: cannot write standard output: ", 0), 0u)
        << lines[0];
}

// Asked for help it says what it measures and measures nothing; an argument
// it does not know is named, its controls escaped, before any figure.
TEST(KernelBench, AnswersHelpAndRefusesAnyOtherArgument) {
    ScratchDirectory scratch;
    const ProcessOutcome help =
        runProcess(ProcessSpec{OMP_SPEEDUP_KERNEL_BENCH_EXE, {"--help"}, scratch.path(), {}, {}},
                   std::chrono::minutes(1));
    ASSERT_TRUE(help.exited);
    EXPECT_EQ(help.exitStatus, 0) << help.err;
    EXPECT_EQ(help.err, "");
    const auto helpLines = splitLines(help.out);
    ASSERT_FALSE(helpLines.empty());
    EXPECT_EQ(helpLines[0], "usage: omp-speedup-kernel-bench") << help.out;
    // The lines of figures speak of steps, so the word's absence stands as the sign that nothing
    // was measured.
    EXPECT_EQ(help.out.find("steps"), std::string::npos) << help.out;

    struct Stray {
        std::vector<std::string> arguments;
        std::string problem;
    };
    // The last argument holds the bell control character, byte 7, and the message must show it as
    // the four characters \x07 so that the terminal never receives it.
    const Stray strays[] = {{{"--runs", "3"}, "unknown option \"--runs\""},
                            {{"-v"}, "unknown option \"-v\""},
                            {{"bell\a"}, "unexpected argument \"bell\\x07\""}};
    for (const auto& [arguments, problem] : strays) {
        SCOPED_TRACE(problem);
        const ProcessOutcome outcome =
            runProcess(ProcessSpec{OMP_SPEEDUP_KERNEL_BENCH_EXE, arguments, scratch.path(), {}, {}},
                       std::chrono::minutes(1));
        ASSERT_TRUE(outcome.exited);
        // A refused argument gives 2, apart from the 1 of a failed write.
        EXPECT_EQ(outcome.exitStatus, 2);
        EXPECT_EQ(outcome.out, "");
        const auto lines = splitLines(outcome.err);
        ASSERT_FALSE(lines.empty());
        // The first line alone is fixed; more text may follow it.
        EXPECT_EQ(lines[0], "omp-speedup-kernel-bench: " + problem);
    }
    // Checked once at the end, as the help run and all the refused ones share this directory and
    // none may leave a file.
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

}  // namespace
