/*
 * Times a collective step many times over, each sample starting as a barrier releases the ranks.
 */
#include "mpi/collective_costs.h"

#include <vector>

#include "harness/stopwatch.h"

namespace {

constexpr int nbWarmUps = 50;
constexpr int nbSamples = 401;

// Every rank must run the same number of rounds, or one would wait at a barrier the others never
// reach.
template <typename Step>
Spread timeAfterBarrier(const RankWorld& world, Step step) {
    Stopwatch timer;
    for (int i = 0; i < nbWarmUps; ++i) {
        world.barrier();
        step();
    }
    std::vector<double> seconds(nbSamples);
    for (double& sample : seconds) {
        world.barrier();
        timer.start();
        step();
        sample = timer.elapsed();
    }
    return spreadOf(seconds);
}

}  // namespace

CollectiveCosts measureCollectiveCosts(const RankWorld& world) {
    CollectiveCosts costs{};
    costs.barrier = timeAfterBarrier(world, [&] { world.barrier(); });
    double partial = 1.0;
    // Each reduction takes the previous result as its operand.
    costs.reduce = timeAfterBarrier(world, [&] { partial = world.sumAtRoot(partial) * 0.5; });
    return costs;
}
