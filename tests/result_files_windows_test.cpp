// What the result files hold when built for Windows, spelt out byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "harness/result_files.h"
#include "tests/support/csv_lines.h"
#include "tests/support/scratch_directory.h"

namespace {

// Text mode stores each line end as CR LF, as Windows programs expect to read
// them. The pi column also shows that "%Lf" is printed by mingw's printf,
// which reads the 80-bit long double GCC passes; msvcrt's would print garbage.
TEST(ResultFilesOnWindows, LinesEndInCarriageReturnLineFeedAndPiPrintsInFull) {
    ScratchDirectory scratch;
    const std::string p = (scratch / "p.csv").string();
    writeHeaderLine(p.c_str(), piFileFormat);
    appendPiRow(p.c_str(), 2, 100000, 0.001f, 1.5f, 0.75f, 0.375f, 3.14159265358979);
    EXPECT_EQ(readFile(p),
              "nbThreads,nbPas,executionTime,speedUp,efficacity,realEfficacity,pi\r\n"
              "2,100000,0.001000,1.500000,0.750000,0.375000,3.141593\r\n");
}

}  // namespace
