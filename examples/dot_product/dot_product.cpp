// A kernel of one's own: the dot product of two double vectors, registered
// into omp-speedup-sweep with one line. Build it (see CMakeLists.txt beside
// it), then:
//   dot-sweep --benchmark dot --sizes 1000000 --threads 2:4
//   omp-speedup-report
#include <omp.h>

#include <cstddef>
#include <memory>
#include <string>

#include "benchmarks/kernel.h"

namespace {

class DotProduct final : public Kernel {
public:
    std::string name() const override { return "dot"; }
    std::string sizeWords() const override { return "elements"; }

    void prepare(int size) override {
        n = size;
        x = std::make_unique<double[]>(static_cast<std::size_t>(size));
        y = std::make_unique<double[]>(static_cast<std::size_t>(size));
        for (int i = 0; i < size; ++i) {
            x[i] = 1.0 / (i + 1);
            y[i] = 1.0 + (i % 7);
        }
    }

    void runSerial() override {
        double sum = 0;
        for (int i = 0; i < n; ++i) sum += x[i] * y[i];
        dot = sum;  // a member: the loop's result stays observable
    }

    int runParallel(int nbThreads) override {
        int granted = 0;
        double sum = 0;
#pragma omp parallel num_threads(nbThreads) reduction(+ : sum)
        {
#pragma omp master
            granted = omp_get_num_threads();
#pragma omp for schedule(static) nowait
            for (int i = 0; i < n; ++i) sum += x[i] * y[i];
        }
        dot = sum;
        return granted;
    }

    void release() override {
        x.reset();
        y.reset();
    }

    // The team adds its partial sums in another order: a relative 1e-12 is
    // far above that rounding and far below any lost element.
    double tolerance() const override { return 1e-12; }
    void clearResult() override { dot = 0; }
    double result() const override { return dot; }
    // Each thread adds one equal block, so the report may hold a bound team
    // to p / ceil(p / P).
    LoopSchedule schedule() const override { return LoopSchedule::staticBlocks; }

private:
    int n = 0;
    std::unique_ptr<double[]> x;
    std::unique_ptr<double[]> y;
    double dot = 0;
};

}  // namespace

OMP_SPEEDUP_REGISTER_KERNEL(DotProduct);
