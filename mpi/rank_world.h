#pragma once

#include <string>

// The processes of one study (its ranks) and the few collective steps the
// study needs of them. Every rank makes the same calls in the same order;
// only rank 0 (the root) writes files and speaks on the console.
class RankWorld {
public:
    // Joins the processes the launcher started; a process started on its own
    // is a world of one. The threads of a team never call the library.
    RankWorld(int& argc, char**& argv);
    ~RankWorld();
    RankWorld(const RankWorld&) = delete;
    RankWorld& operator=(const RankWorld&) = delete;

    int rank() const { return myRank; }
    int nbRanks() const { return worldSize; }
    bool isRoot() const { return myRank == 0; }
    // Whether a launcher (mpirun, mpiexec, srun) started this process, as the
    // variables it sets told before the library started: a process started
    // on its own is a world of one, and the library sets some of them then.
    bool startedByLauncher() const { return launched; }

    void barrier() const;
    // On the root: the sum, the largest or the smallest of every rank's value.
    // Elsewhere the value returned means nothing.
    double sumAtRoot(double value) const;
    double largestAtRoot(double value) const;
    int smallestAtRoot(int value) const;
    // The root's value, on every rank.
    int fromRoot(int value) const;
    // The number of ranks whose flag is set, on every rank.
    int countEverywhere(bool flag) const;
    // The library's own description of itself, first line only.
    std::string libraryVersion() const;
    // On the root: each host of the world with its number of ranks,
    // "node1 x2, node2 x2", in rank order of first appearance.
    std::string hostsAtRoot() const;
    // On the root: the node each rank ran on as the scheduler named it
    // (Slurm's SLURMD_NODENAME), in rank order, "n1 n2", "?" for a rank
    // without one; "" when no rank had one. Two node daemons on one host
    // share a host name: this tells their ranks apart.
    std::string schedulerNodesAtRoot() const;
    // Ends every process of the study with that status, from any one of them.
    [[noreturn]] void abortAll(int status) const;

private:
    int myRank = 0;
    int worldSize = 1;
    bool launched = false;
};
