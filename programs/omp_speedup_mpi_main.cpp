#include "harness/process_end.h"
#include "mpi/rank_world.h"
#include "programs/mpi_sequence.h"

int main(int argc, char** argv) {
    int status = 0;
    {
        RankWorld world(argc, argv);
        status = runOmpSpeedupMpi(world, {argv + 1, argv + argc});
    }
    endProcess(status);
}
