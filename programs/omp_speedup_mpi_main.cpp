#include "harness/process_end.h"
#include "harness/thread_binding.h"
#include "mpi/rank_world.h"
#include "programs/mpi_sequence.h"

int main(int argc, char** argv) {
    // Before MPI_Init: the rank starts again as itself, before it has joined
    // the world.
    bindTeamsByDefault("omp-speedup-mpi", argv);
    int status = 0;
    {
        RankWorld world(argc, argv);
        status = runOmpSpeedupMpi(world, {argv + 1, argv + argc});
    }
    endProcess(status);
}
