#include "harness/result_files.h"

#include "harness/line_writer.h"

void writeVectorHeader(const char* fileName) {
    LineWriter fp(fileName, "w");
    fp.print("%s,%s,%s,%s,%s,%s\n", "nbThreads", "size", "executionTime", "speedUp",
             "efficacity", "realEfficacity");
    fp.close();
}

void writePiHeader(const char* fileName) {
    LineWriter fp(fileName, "w");
    fp.print("%s,%s,%s,%s,%s,%s,%s\n", "nbThreads", "nbPas", "executionTime", "speedUp",
             "efficacity", "realEfficacity", "pi");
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

void appendPiRow(const char* fileName, int nbThreads, int nbPas, float executionTime,
                 float speedUp, float efficacity, float realEfficacity, double pi) {
    LineWriter fp(fileName, "a");
    fp.print("%d,%d,%lf,%lf,%lf,%lf,%Lf\n", nbThreads, nbPas, executionTime, speedUp, efficacity,
             realEfficacity, static_cast<long double>(pi));
    fp.close();
}
