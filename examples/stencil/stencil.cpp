// A kernel of one's own: a three-point stencil over a vector of doubles,
// registered into omp-speedup-sweep with one line. Build it (see
// CMakeLists.txt beside it), then:
//   stencil-sweep --benchmark stencil --sizes 100000:1000000:300000 --threads 2
//   omp-speedup-report
#include <cmath>
#include <string>
#include <vector>

#include "benchmarks/kernel.h"
#include "stencil_loop.h"

namespace {

class Stencil final : public Kernel {
public:
    std::string name() const override { return "stencil"; }
    std::string sizeWords() const override { return "cells"; }

    void prepare(int size) override {
        in.resize(static_cast<std::size_t>(size));
        out.assign(static_cast<std::size_t>(size), 0.0);
        for (int i = 0; i < size; ++i) in[static_cast<std::size_t>(i)] = std::sin(0.001 * i);
    }

    // Both forms write into out, a member: what they compute stays observable.
    void runSerial() override {
        threePointStencil(in.data(), out.data(), static_cast<int>(in.size()));
    }

    int runParallel(int nbThreads) override {
        return threePointStencilTeam(in.data(), out.data(), static_cast<int>(in.size()), nbThreads);
    }

    void release() override {
        in = std::vector<double>();
        out = std::vector<double>();
    }

    // Every cell is computed by the same expression whichever thread computes
    // it, and the sum below is taken in one order: the team must match bit for
    // bit. NaN in every cell first, so a cell the team skips keeps the sum NaN.
    double tolerance() const override { return 0; }
    void clearResult() override { out.assign(out.size(), std::nan("")); }
    double result() const override {
        double sum = 0;
        for (const double cell : out) sum += cell;
        return sum;
    }

private:
    std::vector<double> in;
    std::vector<double> out;
};

}  // namespace

OMP_SPEEDUP_REGISTER_KERNEL(Stencil);
