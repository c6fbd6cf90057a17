/*
 * Wraps MPI for the processes of one study. The constructor starts the library and stores this
 * process's rank and the size of the world; the destructor finalizes it, so the object has to
 * outlive the last call made through it. The values and names of the ranks travel through
 * collective calls on MPI_COMM_WORLD with rank 0 as root, and a rank that skips one can leave the
 * others waiting in it.
 */
#include "mpi/rank_world.h"

#include <mpi.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// One variable is enough, and an empty value counts too, because the test is for presence and not
// for content.
bool launcherVariablesSet() {
    // Open MPI's mpirun, PMIx-based launchers (srun among them), MPICH's
    // Hydra and Slurm itself.
    for (const char* name :
         {"OMPI_COMM_WORLD_SIZE", "PMIX_RANK", "PMI_RANK", "PMI_SIZE", "SLURM_PROCID"}) {
        if (std::getenv(name) != nullptr) return true;
    }
    return false;
}

}  // namespace

// The member initializer runs before the constructor's body, so the environment is read before
// MPI_Init_thread can add variables of its own.
RankWorld::RankWorld(int& argc, char**& argv) : launched(launcherVariablesSet()) {
    // Only the thread that calls main talks to the library, outside every
    // parallel region.
    int provided = 0;
    MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
    MPI_Comm_rank(MPI_COMM_WORLD, &myRank);
    MPI_Comm_size(MPI_COMM_WORLD, &worldSize);
}

RankWorld::~RankWorld() { MPI_Finalize(); }

void RankWorld::barrier() const { MPI_Barrier(MPI_COMM_WORLD); }

double RankWorld::sumAtRoot(double value) const {
    // MPI_Reduce fills the receive buffer on the root alone; the other ranks return this 0.0.
    double sum = 0.0;
    MPI_Reduce(&value, &sum, 1, MPI_DOUBLE, MPI_SUM, 0, MPI_COMM_WORLD);
    return sum;
}

double RankWorld::largestAtRoot(double value) const {
    double largest = 0.0;
    MPI_Reduce(&value, &largest, 1, MPI_DOUBLE, MPI_MAX, 0, MPI_COMM_WORLD);
    return largest;
}

int RankWorld::smallestAtRoot(int value) const {
    int smallest = 0;
    MPI_Reduce(&value, &smallest, 1, MPI_INT, MPI_MIN, 0, MPI_COMM_WORLD);
    return smallest;
}

// The by-value parameter serves as the buffer: the root sends from it, and on the other ranks the
// broadcast overwrites it.
int RankWorld::fromRoot(int value) const {
    MPI_Bcast(&value, 1, MPI_INT, 0, MPI_COMM_WORLD);
    return value;
}

int RankWorld::countEverywhere(bool flag) const {
    // As 1 or 0, the flags add up to a count: true, false, true on three ranks gives 2 on each of
    // them.
    int mine = flag ? 1 : 0;
    int count = 0;
    MPI_Allreduce(&mine, &count, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
    return count;
}

std::string RankWorld::libraryVersion() const {
    char version[MPI_MAX_LIBRARY_VERSION_STRING] = {};
    int length = 0;
    MPI_Get_library_version(version, &length);
    // The length may count the terminating null.
    std::string text(version, strnlen(version, static_cast<std::size_t>(length)));
    // Without a line break this is npos, and substr then keeps the whole text.
    const std::string::size_type end = text.find_first_of("\r\n");
    return text.substr(0, end);
}

std::string RankWorld::schedulerNodesAtRoot() const {
    // A node name longer than this is cut: it is a description, not a key.
    constexpr int longestName = 256;
    // The zero fill and the copy of at most 255 characters leave a terminating null. A rank
    // without the variable sends zeros, which the root reads as an empty name.
    char name[longestName] = {};
    if (const char* node = std::getenv("SLURMD_NODENAME"))
        std::strncpy(name, node, longestName - 1);
    std::vector<char> names(isRoot() ? static_cast<std::size_t>(worldSize) * longestName : 0);
    MPI_Gather(name, longestName, MPI_CHAR, names.data(), longestName, MPI_CHAR, 0, MPI_COMM_WORLD);
    if (!isRoot()) return "";
    std::string text;
    bool anyNamed = false;
    for (int rank = 0; rank < worldSize; ++rank) {
        // MPI_Gather places equal blocks in rank order, so the name of rank 2 starts at byte 512.
        const char* node = names.data() + static_cast<std::size_t>(rank) * longestName;
        const std::string nodeName(node, strnlen(node, longestName));
        anyNamed = anyNamed || !nodeName.empty();
        text += (rank == 0 ? "" : " ") + (nodeName.empty() ? std::string("?") : nodeName);
    }
    // Names "n1", none, "n1" give "n1 ? n1"; without anyNamed, a run outside the scheduler would
    // give a row of question marks.
    return anyNamed ? text : "";
}

std::string RankWorld::hostsAtRoot() const {
    char name[MPI_MAX_PROCESSOR_NAME] = {};
    int length = 0;
    MPI_Get_processor_name(name, &length);
    std::vector<char> names(isRoot() ? static_cast<std::size_t>(worldSize) * MPI_MAX_PROCESSOR_NAME
                                     : 0);
    MPI_Gather(name, MPI_MAX_PROCESSOR_NAME, MPI_CHAR, names.data(), MPI_MAX_PROCESSOR_NAME,
               MPI_CHAR, 0, MPI_COMM_WORLD);
    if (!isRoot()) return "";
    // A vector searched from the start keeps the order of first appearance, which a map would sort
    // away: node2, node1, node2 gives "node2 x2, node1 x1".
    std::vector<std::pair<std::string, int>> hosts;
    for (int rank = 0; rank < worldSize; ++rank) {
        const char* text = names.data() + static_cast<std::size_t>(rank) * MPI_MAX_PROCESSOR_NAME;
        const std::string host(text, strnlen(text, MPI_MAX_PROCESSOR_NAME));
        auto known = hosts.begin();
        while (known != hosts.end() && known->first != host) ++known;
        if (known == hosts.end()) {
            hosts.emplace_back(host, 1);
        } else {
            ++known->second;
        }
    }
    std::string text;
    for (const auto& [host, nbRanks] : hosts)
        text += (text.empty() ? "" : ", ") + host + " x" + std::to_string(nbRanks);
    return text;
}

void RankWorld::abortAll(int status) const {
    // std::exit follows so that this [[noreturn]] function does not return even if MPI_Abort does.
    MPI_Abort(MPI_COMM_WORLD, status);
    std::exit(status);
}
