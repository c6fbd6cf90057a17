#include "harness/result_files.h"

#include "harness/line_writer.h"
#include "harness/run_identity.h"

void writeHeaderLine(const char* fileName, const CsvFileFormat& format) {
    LineWriter fp(fileName, "w");
    fp.print("%s\n", format.header().c_str());
    fp.close();
}

// The floats travel through printf's variadic arguments, so "%lf" prints their
// widened double values.
void appendVectorRow(const char* fileName, int nbThreads, int size, float executionTime,
                     float speedUp, float efficacity, float realEfficacity) {
    LineWriter fp(fileName, "a");
    fp.print("%d,%d,%lf,%lf,%lf,%lf\n", nbThreads, size, executionTime, speedUp, efficacity,
             realEfficacity);
    fp.close();
}

void appendPiRow(const char* fileName, int nbThreads, int nbPas, float executionTime, float speedUp,
                 float efficacity, float realEfficacity, double pi) {
    LineWriter fp(fileName, "a");
    fp.print("%d,%d,%lf,%lf,%lf,%lf,%Lf\n", nbThreads, nbPas, executionTime, speedUp, efficacity,
             realEfficacity, static_cast<long double>(pi));
    fp.close();
}

// Nine decimals: the counter resolves nanoseconds, and the spread of runs of a
// few microseconds must survive the printing. Every row names its run, so
// that rows of another run can be told apart.
void appendRunRows(const char* fileName, const char* benchmark, int size, int nbThreads,
                   const TimedRun* runs, std::size_t nbRuns, std::size_t firstRun) {
    LineWriter fp(fileName, "a");
    for (std::size_t i = 0; i < nbRuns; ++i) {
        fp.print("%s,%d,%d,%zu,%.9f,%d,%s,%lld,", benchmark, size, nbThreads, firstRun + i,
                 runs[i].seconds, runs[i].grantedThreads, runIdentifier().c_str(),
                 runs[i].involuntarySwitches);
        if (runs[i].cpuSeconds < 0) {
            fp.print("-1\n");
        } else {
            fp.print("%.9f\n", runs[i].cpuSeconds);
        }
    }
    fp.close();
}

void appendLimitsRow(const char* fileName, const char* quantity, int nbThreads, int size,
                     double median, double lowest, double highest, const char* unit,
                     int grantedThreads) {
    LineWriter fp(fileName, "a");
    fp.print("%s,%d,%d,%.3f,%.3f,%.3f,%s,%d\n", quantity, nbThreads, size, median, lowest, highest,
             unit, grantedThreads);
    fp.close();
}
