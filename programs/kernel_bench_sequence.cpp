/*
 * Measures the pi loops and the vector addition and prints the figures as it goes. It runs three
 * parts in order, sharing one stopwatch: the serial cost of a step for three forms of the pi loop,
 * the speed-up of a 2-thread team at each size of the sweep, and the effect of cache line
 * alignment on the addition. Competing runs alternate in rounds, and medians or spreads are taken
 * over the rounds. If the loop forms disagree on the sum, the program stops before it times
 * anything.
 */
#include "programs/kernel_bench_sequence.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "benchmarks/keep_observable.h"
#include "benchmarks/pi_kernels.h"
#include "benchmarks/sweep.h"
#include "harness/console_output.h"
#include "harness/median.h"
#include "harness/output_error.h"
#include "harness/output_signals.h"
#include "harness/printable_text.h"
#include "harness/stopwatch.h"
#include "kernel_bench/reference_loops.h"
#include "kernel_bench/vector_alignment.h"
#include "programs/option_grammar.h"

namespace {

constexpr const char* programName = "omp-speedup-kernel-bench";

// Its figures are its whole output: an argument it does not know is refused
// before a minute of measuring, not ignored.
const OptionGrammar kernelBenchGrammar{
    programName,
    "usage: omp-speedup-kernel-bench\n"
    "       omp-speedup-kernel-bench --version",
    "Measures the pi kernel's serial cost of a step against the loops it replaces, a reference\n"
    "2-thread speed-up per size, and the vector addition on and off a cache line, and prints\n"
    "them on standard output. It writes no files.",
    {}};

// At this size a run of 0.002 s is 2 ns per step: 0.002 * 1e9 / 1000000.
constexpr int stepCostSize = 1000000;
// Rounds of interleaved runs: every form meets the same moments of a noisy
// machine, and the median of 21 shrugs off a few disturbed ones.
constexpr int nbRounds = 21;
constexpr int referenceTeam = 2;
// Smaller sizes are still measured and printed, but they stay out of the closing summary line.
constexpr int firstJudgedSize = 300000;

// The widths, 34 for the label and 7 for each figure, match the header rows printed by the
// callers; change them together.
void printSpread(const char* label, const Spread& s) {
    std::printf("  %-34s %7.3f %7.3f %7.3f\n", label, s.lowest, s.median, s.highest);
}

using SerialLoop = void (*)(int nbPas, double step, double& som);

// Gives sumPiTermsPlain64 the SerialLoop signature, so that the table of forms can point to it.
void plainLoop64(int nbPas, double step, double& som) { sumPiTermsPlain64(nbPas, step, som); }

struct LoopForm {
    const char* name;
    SerialLoop loop;
};

// The order is tied to the index constants that follow, which pick the forms for the ratios. A
// form added or moved here needs those constants and nbForms changed with it.
const LoopForm loopForms[] = {
    {"earlier loop (32-bit counter)", &sumPiTermsIntCounter},
    {"kernel (blocks of steps)", &sumPiTermsSerial},
    {"plain loop, 64-bit counter", &plainLoop64},
};
constexpr int earlierForm = 0;
constexpr int kernelForm = 1;
constexpr int plainForm = 2;
constexpr int nbForms = 3;

// Just the loop runs between start and elapsed. The sum goes to keepObservable after the clock is
// read, so that the result counts as used without adding to the time.
double timeSerial(Stopwatch& timer, SerialLoop loop, int nbPas, double step) {
    double som = 0.0;
    timer.start();
    loop(nbPas, step, som);
    const double seconds = timer.elapsed();
    keepObservable(som);
    return seconds;
}

// The forms add the same terms in the same order: a sum that differs means a
// form computes something else, and its time would compare nothing.
bool sumsAgree(int nbPas, double step) {
    double sums[nbForms];
    for (int form = 0; form < nbForms; ++form) {
        sums[form] = 0.0;
        loopForms[form].loop(nbPas, step, sums[form]);
    }
    for (int form = 1; form < nbForms; ++form) {
        // The comparison is exact on purpose: equal terms added in equal order round alike, so a
        // tolerance would hide a real difference. A NaN sum in a later form also fails here, since
        // it is unequal to everything.
        if (sums[form] != sums[0]) {
            // Seventeen significant digits are enough to tell any two different doubles apart, so
            // the message does not show two equal numbers.
            std::fprintf(stderr, "omp-speedup-kernel-bench: %s sums %.17g, %s %.17g\n",
                         loopForms[form].name, sums[form], loopForms[0].name, sums[0]);
            return false;
        }
    }
    return true;
}

// Returns false, with nothing timed or printed on standard output, when the sums disagree;
// runKernelBench then ends with status 1.
bool measureStepCost(Stopwatch& timer) {
    const double step = 1.0 / stepCostSize;
    if (!sumsAgree(stepCostSize, step)) return false;

    std::vector<double> nanosecondsPerStep[nbForms];
    std::vector<double> kernelOverPlain;
    std::vector<double> earlierOverKernel;
    for (int round = 0; round < nbRounds; ++round) {
        double seconds[nbForms];
        // All forms run once before any runs again. Timing one form 21 times in a row would let a
        // slow spell fall on that form alone.
        for (int form = 0; form < nbForms; ++form) {
            seconds[form] = timeSerial(timer, loopForms[form].loop, stepCostSize, step);
            nanosecondsPerStep[form].push_back(seconds[form] * 1e9 / stepCostSize);
        }
        // Dividing within a round cancels a slowdown that lasts through it: 3 ms over 2 ms and 6
        // ms over 4 ms both give 1.5. The spread is then taken over these ratios and not from the
        // separate medians.
        kernelOverPlain.push_back(seconds[kernelForm] / seconds[plainForm]);
        earlierOverKernel.push_back(seconds[earlierForm] / seconds[kernelForm]);
    }

    std::printf("pi, serial: ns per step at %d steps, %d interleaved rounds\n", stepCostSize,
                nbRounds);
    std::printf("  %-34s %7s %7s %7s\n", "", "lowest", "median", "highest");
    for (int form = 0; form < nbForms; ++form)
        printSpread(loopForms[form].name, spreadOf(nanosecondsPerStep[form]));
    std::printf("  ratios of the same round:\n");
    printSpread("kernel / plain loop", spreadOf(kernelOverPlain));
    printSpread("earlier loop / kernel", spreadOf(earlierOverKernel));
    return true;
}

// The sweep's own kernels at the sweep's sizes, serial and parallel runs in
// turn after one untimed run of each, each side taken as its median.
void measureReferenceSpeedUp(Stopwatch& timer) {
    std::printf(
        "\npi, speed-up of %d threads: median of %d serial runs / median of %d "
        "parallel runs, interleaved\n",
        referenceTeam, nbRounds, nbRounds);
    std::vector<double> judged;
    for (int nbPas = firstSize; nbPas <= lastSize; nbPas += sizeStep) {
        const double step = 1.0 / nbPas;
        double som = 0.0;
        // Without these untimed runs, the first timed parallel run could include the cost of
        // starting the team's threads.
        sumPiTermsSerial(nbPas, step, som);
        sumPiTermsParallel(nbPas, step, referenceTeam, som);
        keepObservable(som);

        std::vector<double> serialSeconds;
        std::vector<double> parallelSeconds;
        for (int round = 0; round < nbRounds; ++round) {
            serialSeconds.push_back(timeSerial(timer, &sumPiTermsSerial, nbPas, step));
            // A fresh sum for each round, so that no run starts from the result of the one before.
            double parallelSom = 0.0;
            timer.start();
            sumPiTermsParallel(nbPas, step, referenceTeam, parallelSom);
            parallelSeconds.push_back(timer.elapsed());
            keepObservable(parallelSom);
        }
        // Each side gets its own median before the division, unlike the per-round ratios of the
        // step cost: medians of 6 ms and 4 ms print as 1.500.
        const double speedUp = median(serialSeconds) / median(parallelSeconds);
        std::printf("  %7d steps: %.3f\n", nbPas, speedUp);
        if (nbPas >= firstJudgedSize) judged.push_back(speedUp);
    }
    // The sweep has to reach firstJudgedSize for this summary to have any figures to work on.
    const Spread s = spreadOf(judged);
    std::printf("  %d steps and more: lowest %.3f, median %.3f, highest %.3f\n", firstJudgedSize,
                s.lowest, s.median, s.highest);
}

// What starting the vectors on a cache line buys the vector addition.
void printVectorAlignment(Stopwatch& timer) {
    // The measurement is complete before the first line of this part is printed, so the console
    // plays no part in its times.
    const AlignmentRounds rounds = measureVectorAlignment(timer);
    std::printf(
        "\nvector addition, %d threads, %d floats a vector (in the caches): GB/s at %.0f bytes "
        "per element, %d interleaved rounds of %d calls\n",
        alignmentTeam, alignmentVectorLength, bytesPerElement, alignmentRounds,
        alignmentCallsPerRound);
    std::printf("  %-34s %7s %7s %7s\n", "", "lowest", "median", "highest");
    printSpread("vectors on a cache line", spreadOf(rounds.onLineGBs));
    printSpread("16 bytes past a line (new float[])", spreadOf(rounds.offLineGBs));
    std::printf("  ratio of the same round:\n");
    // The two rows above are rates, where higher is better; this one is a ratio of times, where a
    // value above 1 means the vectors off the line were slower.
    printSpread("time 16 bytes past / on a line", spreadOf(rounds.offOverOnTime));
    // The heading names the team that was asked for, so a smaller one has to be pointed out for
    // the figures to be read correctly.
    if (rounds.smallestTeam < alignmentTeam) {
        std::printf("  note: the runtime formed teams of %d threads, not %d\n", rounds.smallestTeam,
                    alignmentTeam);
    }
}

}  // namespace

int runKernelBench(const std::vector<std::string>& arguments) {
    reportOutputFailuresAsErrors();
    Stopwatch timer;
    try {
        const std::optional<int> answered =
            answerCommandLine(kernelBenchGrammar, arguments, [](const ParsedOptions&) {});
        // A command line such as --version ends here, before any measuring.
        if (answered) return *answered;
        // Its figures say which version made them.
        printVersion(programName);
        if (!measureStepCost(timer)) return 1;
        // Flushing after each part shows its figures while the next one runs, and lets a failed
        // console end the program before more time is spent measuring.
        flushConsole();
        measureReferenceSpeedUp(timer);
        flushConsole();
        printVectorAlignment(timer);
        flushConsole();
    } catch (const OutputError& error) {
        std::fprintf(stderr, "%s: %s\n", programName, error.what());
        return 1;
    }
    return 0;
}
