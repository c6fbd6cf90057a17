// A kernel of one's own whose iterations cost more the further the loop goes:
// row i of a triangle does work in proportion to i. Equal static blocks give
// the last thread the most work; a dynamic or guided schedule spreads it. Its
// loop leaves the schedule to the runtime, so a study can vary it:
//   triangular-sweep --benchmark triangle --sizes 1000000 --threads 2 --vary schedule
//   omp-speedup-report
#include <omp.h>

#include <cmath>
#include <string>

#include "benchmarks/kernel.h"

namespace {

// The work of the last row, in terms; row i has 1 + i * widest / n of them.
constexpr long long widest = 64;

double row(int i, int n) {
    const long long terms = 1 + static_cast<long long>(i) * widest / n;
    double sum = 0;
    for (long long k = 0; k < terms; ++k) sum += 1.0 / static_cast<double>(i + k + 1);
    return sum;
}

class Triangle final : public Kernel {
public:
    std::string name() const override { return "triangle"; }
    std::string sizeWords() const override { return "rows"; }

    void prepare(int size) override { n = size; }

    void runSerial() override {
        double sum = 0;
        for (int i = 0; i < n; ++i) sum += row(i, n);
        total = sum;  // a member: the loop's result stays observable
    }

    int runParallel(int nbThreads) override {
        int granted = 0;
        double sum = 0;
#pragma omp parallel num_threads(nbThreads) reduction(+ : sum)
        {
#pragma omp master
            granted = omp_get_num_threads();
#pragma omp for schedule(runtime) nowait
            for (int i = 0; i < n; ++i) sum += row(i, n);
        }
        total = sum;
        return granted;
    }

    // The team adds its partial sums in another order.
    double tolerance() const override { return 1e-12; }
    void clearResult() override { total = 0; }
    double result() const override { return total; }
    // OMP_SCHEDULE decides how the rows fall to the threads.
    LoopSchedule schedule() const override { return LoopSchedule::runtime; }

private:
    int n = 0;
    double total = 0;
};

}  // namespace

OMP_SPEEDUP_REGISTER_KERNEL(Triangle);
