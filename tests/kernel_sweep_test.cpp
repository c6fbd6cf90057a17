/*
 * Checks which kernel names are accepted, how the sweep measures or refuses a kernel, and what
 * registering one with a bad name, size words or tolerance leaves behind. The sweep tests hand
 * runKernelSweep() a small fake kernel and a writer that counts finished cells, then read the
 * outcome from the exception's message, that count and, for the result and tolerance checks, the
 * lines of the runs file. They enter a scratch directory and write the file's header before the
 * sweep starts. The registry tests share one program-wide list of problems, so they compare its
 * length before and after a registration.
 */
#include "benchmarks/kernel_sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchmarks/kernel_registry.h"
#include "harness/kernel_name.h"
#include "harness/result_files.h"
#include "tests/support/csv_lines.h"
#include "tests/support/scratch_directory.h"

namespace {

// `accepted` stands for an empty answer from kernelNameProblem(), which gives its reason for a
// refusal as text.
struct NameCase {
    std::string name;
    bool accepted;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter; without
// it a failure would show the struct's raw bytes. The quotes keep the empty name and the one with
// a space visible.
void PrintTo(const NameCase& c, std::ostream* out) { *out << '"' << c.name << '"'; }

class KernelNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(KernelNames, AreSafeFileNamePartsAndLeaveTheResultFilesTheirNames) {
    EXPECT_EQ(kernelNameProblem(GetParam().name).empty(), GetParam().accepted);
}

// The two names built from longestKernelName pin the bound from both sides: exactly that many
// characters pass, one more is refused. "vector", "pi", "all", "runs", "limits" and "mpi_vector"
// hold only permitted characters, so they are refused for being taken, not for their spelling.
INSTANTIATE_TEST_SUITE_P(
    Table, KernelNames,
    ::testing::Values(NameCase{"dot", true}, NameCase{"stencil-5_point2", true},
                      NameCase{std::string(longestKernelName, 'k'), true},
                      NameCase{std::string(longestKernelName + 1, 'k'), false}, NameCase{"", false},
                      NameCase{"a b", false}, NameCase{"../dot", false}, NameCase{"dot.csv", false},
                      NameCase{"vector", false}, NameCase{"pi", false}, NameCase{"all", false},
                      NameCase{"runs", false}, NameCase{"limits", false},
                      NameCase{"mpi_vector", false}));

// out[i] = 2 * in[i]; the parallel form leaves the last element out when told
// to, and may be off by a relative `drift`. Counts its parallel runs.
class Doubling final : public Kernel {
public:
    Doubling(bool skipsLast, double drift, double tolerance)
        : skipsLast(skipsLast), drift(drift), checkTolerance(tolerance) {}

    std::string name() const override { return "doubling"; }
    std::string sizeWords() const override { return "elements"; }
    // Must come before either run, as both loops take their length from `in`. With 1.5 everywhere
    // a right element is exactly 3.0, so the sum for 100 elements is 300 without rounding.
    void prepare(int size) override {
        in.assign(static_cast<std::size_t>(size), 1.5);
        out.assign(static_cast<std::size_t>(size), 0.0);
    }
    void runSerial() override {
        for (std::size_t i = 0; i < in.size(); ++i) out[i] = 2 * in[i];
    }
    // Runs on the calling thread alone and reports the whole team as granted, so the outcome
    // doesn't depend on how many threads the machine can give. The skipping form assumes at least
    // one element.
    int runParallel(int nbThreads) override {
        ++nbParallelRuns;
        const std::size_t end = skipsLast ? in.size() - 1 : in.size();
        for (std::size_t i = 0; i < end; ++i) out[i] = 2 * in[i] * (1 + drift);
        return nbThreads;
    }
    double tolerance() const override { return checkTolerance; }
    // A serial run leaves 3.0 in every element, so an element the parallel form then skipped would
    // still look right. NaN in its place carries through the sum in result(), and a NaN sum
    // compares equal to nothing.
    void clearResult() override {
        for (double& x : out) x = std::numeric_limits<double>::quiet_NaN();
    }
    // One number stands for the whole vector: a drift of 1e-9 on each element moves the sum by the
    // same relative 1e-9, whatever the size.
    double result() const override {
        double sum = 0;
        for (const double x : out) sum += x;
        return sum;
    }

    int nbParallelRuns = 0;

private:
    bool skipsLast;
    double drift;
    double checkTolerance;
    std::vector<double> in;
    std::vector<double> out;
};

// Keeps no cell, only their number, which tells how far a sweep came before it ended or threw.
class CountingWriter final : public CellWriter {
public:
    void finishCell(const Cell&) override { ++nbCells; }
    int nbCells = 0;
};

// `wrong` is the expected verdict; the fields before it set up the Doubling kernel that should
// earn it.
struct CheckCase {
    const char* description;
    bool skipsLast;
    double drift;
    double tolerance;
    bool wrong;
};

void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.description; }

class ResultCheck : public ::testing::TestWithParam<CheckCase> {};

// A wrong parallel form is named before any of its runs is timed; a right one,
// or an unchecked one, is measured at every size and team.
TEST_P(ResultCheck, StopsAWrongParallelFormBeforeTimingIt) {
    const CheckCase& c = GetParam();
    ScratchDirectory scratch;
    // Declared after `scratch`, so it is destroyed first, while the directory object it was given
    // still exists.
    WorkingDirectory inScratch(scratch.path());
    // The sweep adds only run lines, so the line counts below include this one header.
    writeHeaderLine(runsFileFormat.fileName, runsFileFormat);
    Doubling kernel(c.skipsLast, c.drift, c.tolerance);
    CountingWriter writer;
    // Two sizes by two teams make four cells, with two timed runs in each and two serial runs for
    // each size.
    const Study study{{100, 300}, {2, 3}, 2, {}};
    std::string message;
    // `message` stays empty when nothing is thrown, which is what the right and unchecked kernels
    // must show. An exception of another type isn't caught here and fails the test.
    try {
        runKernelSweep(kernel, writer, study, "test", nullptr);
    } catch (const WrongResult& wrong) {
        message = wrong.what();
    }
    const std::vector<std::string> runs = readLines(runsFileFormat.fileName);
    if (c.wrong) {
        // rfind(text, 0) can match only at position 0, so it asks whether the message starts with
        // the text. What follows the prefix is left open.
        EXPECT_EQ(message.rfind("doubling: wrong result at size 100 with a team of 2: ", 0), 0u)
            << message;
        EXPECT_EQ(writer.nbCells, 0);
        // The header and the serial runs of the first size, no team's.
        ASSERT_EQ(runs.size(), 3u);
        // The serial runs are filed under a team of 1, and the fourth field numbers them.
        EXPECT_EQ(runs[1].rfind("doubling,100,1,1,", 0), 0u);
        EXPECT_EQ(runs[2].rfind("doubling,100,1,2,", 0), 0u);
    } else {
        EXPECT_EQ(message, "");
        EXPECT_EQ(writer.nbCells, 4);
        // The header, then for each of the two sizes 2 serial runs and 2 teams times 2 runs: 1 + 2
        // * 6 = 13 lines.
        EXPECT_EQ(runs.size(), 1u + 2 * (2 + 2 * 2));
        // Per cell: the sweep's untimed run, the two timed runs, and with a
        // check its run and the run that warms the caches again.
        EXPECT_EQ(kernel.nbParallelRuns, 4 * (c.tolerance >= 0 ? 5 : 3));
    }
}

// The left-out element must fail through the NaN of clearResult(), since its drift is 0. The two
// drifts lie on either side of 1e-12, and the last case has both faults at once yet must be
// measured, as its kernel asks for no check.
INSTANTIATE_TEST_SUITE_P(
    Table, ResultCheck,
    ::testing::Values(CheckCase{"an element left out", true, 0, 0, true},
                      CheckCase{"off beyond the tolerance", false, 1e-9, 1e-12, true},
                      CheckCase{"off within the tolerance", false, 1e-14, 1e-12, false},
                      CheckCase{"bit for bit", false, 0, 0, false},
                      CheckCase{"unchecked, however wrong", true, 0.5, Kernel::noResultCheck,
                                false}));

// A tolerance that is none would let any result pass (NaN) or none: the
// kernel is not measured, whatever its results.
TEST(KernelSweep, AToleranceThatIsNoneIsRefusedBeforeAnyRun) {
    // Infinity belongs with NaN here, as no finite difference exceeds it. -0.5 shows that not just
    // any negative value counts as the request for no check.
    for (const double tolerance : {std::numeric_limits<double>::quiet_NaN(), -0.5,
                                   std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(tolerance);
        ScratchDirectory scratch;
        WorkingDirectory inScratch(scratch.path());
        writeHeaderLine(runsFileFormat.fileName, runsFileFormat);
        Doubling kernel(false, 12345, tolerance);  // 12345 times off: must never pass
        CountingWriter writer;
        std::string message;
        try {
            runKernelSweep(kernel, writer, Study{{100}, {2}, 1, {}}, "test", nullptr);
        } catch (const KernelFailure& failure) {
            message = failure.what();
        }
        // The prefix stops before the printed value, so one expectation serves the three
        // tolerances.
        EXPECT_EQ(message.rfind("doubling: its tolerance() is ", 0), 0u) << message;
        EXPECT_NE(message.find(": a tolerance is a relative difference of 0 or more"),
                  std::string::npos)
            << message;
        EXPECT_EQ(kernel.nbParallelRuns, 0);
        EXPECT_EQ(writer.nbCells, 0);
        // Only the header is there: the refusal comes before the serial runs too.
        EXPECT_EQ(readLines(runsFileFormat.fileName).size(), 1u);
    }
}

// A kernel whose call throws (outside a parallel region) ends the study with
// its name and the cell it was in.
class Throwing final : public Kernel {
public:
    // A team of 0 selects the serial form, which can't clash with the study's teams of 2 and 3.
    explicit Throwing(int throwingTeam) : throwingTeam(throwingTeam) {}
    std::string name() const override { return "throwing"; }
    std::string sizeWords() const override { return "elements"; }
    void prepare(int) override {}
    void runSerial() override {
        // The bell character checks that a control character in a kernel's message is shown as the
        // four characters \x07 instead of being passed on raw.
        if (throwingTeam == 0) throw std::runtime_error("no serial form\a");
    }
    int runParallel(int nbThreads) override {
        if (nbThreads == throwingTeam)
            throw std::runtime_error("no halo for " + std::to_string(nbThreads));
        return nbThreads;
    }

private:
    int throwingTeam;
};

TEST(KernelSweep, ACallThatThrowsIsNamedWithItsCell) {
    struct Case {
        int throwingTeam;
        const char* message;
        int nbCells;
    };
    // With team 3 throwing, the cell of team 2 is already finished, hence 1. The serial form runs
    // before any team, hence 0.
    const Case cases[] = {
        {3, "throwing: runParallel() threw at size 100 with a team of 3: no halo for 3", 1},
        {0, "throwing: runSerial() threw at size 100 in its serial form: no serial form\\x07", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ScratchDirectory scratch;
        WorkingDirectory inScratch(scratch.path());
        writeHeaderLine(runsFileFormat.fileName, runsFileFormat);
        Throwing kernel(c.throwingTeam);
        CountingWriter writer;
        std::string message;
        try {
            runKernelSweep(kernel, writer, Study{{100}, {2, 3}, 1, {}}, "test", nullptr);
        } catch (const KernelFailure& failure) {
            message = failure.what();
        }
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(writer.nbCells, c.nbCells);
    }
}

TEST(KernelRegistry, KeepsAProblemForANameThatCannotNameAFile) {
    // Other registrations in the same program may already have left problems, so only the growth
    // by one is checked.
    const std::size_t before = kernelRegistrationProblems().size();
    // The name lives in a virtual method, so registering has to make a kernel through this factory
    // to learn it.
    const KernelRegistration registration{[]() -> std::unique_ptr<Kernel> {
        struct Misnamed final : public Kernel {
            std::string name() const override { return "my kernel"; }
            std::string sizeWords() const override { return "elements"; }
            void prepare(int) override {}
            void runSerial() override {}
            int runParallel(int nbThreads) override { return nbThreads; }
        };
        return std::make_unique<Misnamed>();
    }};
    // ASSERT, not EXPECT: back() on an empty list would be undefined behaviour.
    ASSERT_EQ(kernelRegistrationProblems().size(), before + 1);
    EXPECT_EQ(kernelRegistrationProblems().back(),
              "kernel name \"my kernel\" may hold only letters, digits, '-' and '_'");
    EXPECT_EQ(findRegisteredKernel("my kernel"), nullptr);
}

}  // namespace

// The documented bound holds to the character: 40 are one short line, 41 not.
TEST(KernelRegistry, TakesSizeWordsOfFortyCharactersAndNoMore) {
    const std::size_t before = kernelRegistrationProblems().size();
    const KernelRegistration forty{[]() -> std::unique_ptr<Kernel> {
        struct Forty final : public Kernel {
            std::string name() const override { return "forty-words"; }
            std::string sizeWords() const override { return std::string(40, 'w'); }
            void prepare(int) override {}
            void runSerial() override {}
            int runParallel(int nbThreads) override { return nbThreads; }
        };
        return std::make_unique<Forty>();
    }};
    // An accepted kernel adds no problem, so `before` still serves as the base for the
    // 41-character one below.
    EXPECT_EQ(kernelRegistrationProblems().size(), before);
    // Ends the test on null, because the next line dereferences the pointer.
    ASSERT_NE(findRegisteredKernel("forty-words"), nullptr);
    EXPECT_EQ(findRegisteredKernel("forty-words")->sizeWords, std::string(40, 'w'));
    const KernelRegistration fortyOne{[]() -> std::unique_ptr<Kernel> {
        struct FortyOne final : public Kernel {
            std::string name() const override { return "forty-one-words"; }
            std::string sizeWords() const override { return std::string(41, 'w'); }
            void prepare(int) override {}
            void runSerial() override {}
            int runParallel(int nbThreads) override { return nbThreads; }
        };
        return std::make_unique<FortyOne>();
    }};
    EXPECT_EQ(kernelRegistrationProblems().size(), before + 1);
    EXPECT_EQ(findRegisteredKernel("forty-one-words"), nullptr);
}

// A tolerance that is none keeps the program from starting, as a bad name does.
double toleranceToRegister = 0;

TEST(KernelRegistry, KeepsAProblemForAToleranceThatIsNone) {
    struct Case {
        double tolerance;
        const char* problem;
    };
    const Case cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), "kernel \"loose\": its tolerance() is nan: "},
        {-0.5, "kernel \"loose\": its tolerance() is -0.5: "},
    };
    for (const Case& c : cases) {
        // Set before the registration is built, because its factory captures nothing and a local
        // class can't read this function's variables. The kernel's tolerance() reads the value
        // from namespace scope instead.
        toleranceToRegister = c.tolerance;
        const std::size_t before = kernelRegistrationProblems().size();
        const KernelRegistration registration{[]() -> std::unique_ptr<Kernel> {
            struct Loose final : public Kernel {
                std::string name() const override { return "loose"; }
                std::string sizeWords() const override { return "elements"; }
                void prepare(int) override {}
                void runSerial() override {}
                int runParallel(int nbThreads) override { return nbThreads; }
                double tolerance() const override { return toleranceToRegister; }
            };
            return std::make_unique<Loose>();
        }};
        ASSERT_EQ(kernelRegistrationProblems().size(), before + 1);
        EXPECT_EQ(kernelRegistrationProblems().back().rfind(c.problem, 0), 0u)
            << kernelRegistrationProblems().back();
        // The refused name stays free, so the second pass again reports the tolerance and not a
        // name already in use.
        EXPECT_EQ(findRegisteredKernel("loose"), nullptr);
    }
}

TEST(KernelRegistry, KeepsAProblemForSizeWordsThatAreNotOneShortLine) {
    const std::size_t before = kernelRegistrationProblems().size();
    const KernelRegistration registration{[]() -> std::unique_ptr<Kernel> {
        struct TwoLines final : public Kernel {
            std::string name() const override { return "two-lines"; }
            // Only 16 characters, well within 40, so the line break alone must cause the refusal.
            std::string sizeWords() const override { return "elements\nruns: 1"; }
            void prepare(int) override {}
            void runSerial() override {}
            int runParallel(int nbThreads) override { return nbThreads; }
        };
        return std::make_unique<TwoLines>();
    }};
    ASSERT_EQ(kernelRegistrationProblems().size(), before + 1);
    EXPECT_EQ(kernelRegistrationProblems().back(),
              "kernel \"two-lines\": what its sizes count (sizeWords) is one line of 1 to 40 "
              "characters");
    EXPECT_EQ(findRegisteredKernel("two-lines"), nullptr);
}
