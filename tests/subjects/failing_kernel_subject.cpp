// omp-speedup-sweep with a kernel of a user's that throws inside its
// parallel region at a team of 3, as a kernel that finds no memory for its
// team's scratch might: the sweep must name the kernel, the size and the
// team rather than end in the runtime without a word.
#include <omp.h>

#include <stdexcept>
#include <string>

#include "benchmarks/kernel.h"

class ThrowsInTeam final : public Kernel {
public:
    std::string name() const override { return "throws-in-team"; }
    std::string sizeWords() const override { return "elements"; }
    void prepare(int) override {}
    void runSerial() override { sum += 1; }
    int runParallel(int nbThreads) override {
        int granted = 0;
#pragma omp parallel num_threads(nbThreads)
        {
            if (nbThreads == 3 && omp_get_thread_num() == 0)
                throw std::runtime_error("no scratch for the team");
#pragma omp master
            granted = omp_get_num_threads();
        }
        return granted;
    }
    double tolerance() const override { return noResultCheck; }

private:
    double sum = 0;
};

OMP_SPEEDUP_REGISTER_KERNEL(ThrowsInTeam);
