#include "benchmarks/kernel_sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "benchmarks/kernel_registry.h"
#include "harness/kernel_name.h"
#include "harness/result_files.h"
#include "tests/support/csv_lines.h"
#include "tests/support/scratch_directory.h"

namespace {

struct NameCase {
    std::string name;
    bool accepted;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << '"' << c.name << '"'; }

class KernelNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(KernelNames, AreSafeFileNamePartsAndLeaveTheResultFilesTheirNames) {
    EXPECT_EQ(kernelNameProblem(GetParam().name).empty(), GetParam().accepted);
}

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
    void prepare(int size) override {
        in.assign(static_cast<std::size_t>(size), 1.5);
        out.assign(static_cast<std::size_t>(size), 0.0);
    }
    void runSerial() override {
        for (std::size_t i = 0; i < in.size(); ++i) out[i] = 2 * in[i];
    }
    int runParallel(int nbThreads) override {
        ++nbParallelRuns;
        const std::size_t end = skipsLast ? in.size() - 1 : in.size();
        for (std::size_t i = 0; i < end; ++i) out[i] = 2 * in[i] * (1 + drift);
        return nbThreads;
    }
    double tolerance() const override { return checkTolerance; }
    void clearResult() override {
        for (double& x : out) x = std::numeric_limits<double>::quiet_NaN();
    }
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

class CountingWriter final : public CellWriter {
public:
    void finishCell(const Cell&) override { ++nbCells; }
    int nbCells = 0;
};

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
    WorkingDirectory inScratch(scratch.path());
    writeRunsHeader(runsFileFormat.fileName);
    Doubling kernel(c.skipsLast, c.drift, c.tolerance);
    CountingWriter writer;
    const Study study{{100, 300}, {2, 3}, 2, {}};
    std::string message;
    try {
        runKernelSweep(kernel, writer, study, "test", nullptr);
    } catch (const WrongResult& wrong) {
        message = wrong.what();
    }
    const std::vector<std::string> runs = readLines(runsFileFormat.fileName);
    if (c.wrong) {
        EXPECT_EQ(message.rfind("doubling: wrong result at size 100 with a team of 2: ", 0), 0u)
            << message;
        EXPECT_EQ(writer.nbCells, 0);
        // The header and the serial runs of the first size, no team's.
        ASSERT_EQ(runs.size(), 3u);
        EXPECT_EQ(runs[1].rfind("doubling,100,1,1,", 0), 0u);
        EXPECT_EQ(runs[2].rfind("doubling,100,1,2,", 0), 0u);
    } else {
        EXPECT_EQ(message, "");
        EXPECT_EQ(writer.nbCells, 4);
        EXPECT_EQ(runs.size(), 1u + 2 * (2 + 2 * 2));
        // Per cell: the sweep's untimed run, the two timed runs, and with a
        // check its run and the run that warms the caches again.
        EXPECT_EQ(kernel.nbParallelRuns, 4 * (c.tolerance >= 0 ? 5 : 3));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResultCheck,
    ::testing::Values(CheckCase{"an element left out", true, 0, 0, true},
                      CheckCase{"off beyond the tolerance", false, 1e-9, 1e-12, true},
                      CheckCase{"off within the tolerance", false, 1e-14, 1e-12, false},
                      CheckCase{"bit for bit", false, 0, 0, false},
                      CheckCase{"unchecked, however wrong", true, 0.5, Kernel::noResultCheck,
                                false}));

TEST(KernelRegistry, KeepsAProblemForANameThatCannotNameAFile) {
    const std::size_t before = kernelRegistrationProblems().size();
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
    ASSERT_EQ(kernelRegistrationProblems().size(), before + 1);
    EXPECT_EQ(kernelRegistrationProblems().back(),
              "kernel name \"my kernel\" may hold only letters, digits, '-' and '_'");
    EXPECT_EQ(findRegisteredKernel("my kernel"), nullptr);
}

}  // namespace

TEST(KernelRegistry, KeepsAProblemForSizeWordsThatAreNotOneShortLine) {
    const std::size_t before = kernelRegistrationProblems().size();
    const KernelRegistration registration{[]() -> std::unique_ptr<Kernel> {
        struct TwoLines final : public Kernel {
            std::string name() const override { return "two-lines"; }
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
