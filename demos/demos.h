#pragma once

// Small routines that each exercise one OpenMP construct or query and print
// what they see on standard output. The benchmark run never calls them; the
// omp-demos command does.

// Every thread of a team of the default size says hello with its number and
// the team size.
void helloTeam();

// A work-shared loop of five iterations; each line names the thread that ran
// the iteration.
void helloLoop();

// Three sections of ten lines each; every section runs whole on one thread.
void runSections();

// The numbers 0..99999 printed from a loop split over two threads, on one
// line, followed by the loop's wall time.
void timeParallelLoop();

// Sets the default team size to 4, then prints the team-size queries outside
// regions and from the master thread inside them. The default stays at 4.
void showMaxThreads();

// Sets the default team size to 4, then prints the size of the current team
// outside regions and from the master thread inside them. The default stays
// at 4.
void showTeamSizes();

// Every thread adds 1 to one shared counter 1000000 times; prints the total.
void countShared();

// Every thread contributes its number plus 2 to a sum reduction; prints each
// contribution and the total.
void reduceSum();
