#include "benchmarks/sweep.h"

CellFigures deriveFigures(double serialTime, double meanTime, int nbThreads) {
    const float speedUp = static_cast<float>(serialTime / meanTime);
    return CellFigures{static_cast<float>(meanTime), speedUp,
                       speedUp / static_cast<float>(nbThreads), speedUp / realEfficacityDivisor};
}
