/*
 * Inspects the CSV result files of a rank study and appends rows to them. headerStateOf and
 * endsWithLineEnd read a file in binary and change nothing, so a caller can settle whether rows
 * may follow before an append function opens it. Each append call opens its own LineWriter, prints
 * and closes it, so the functions share no state.
 */
#include "harness/rank_result_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "harness/line_writer.h"
#include "harness/run_identity.h"

HeaderState headerStateOf(const char* fileName, const std::string& header) {
    std::error_code error;
    const bool exists = std::filesystem::exists(fileName, error);
    if (error) {
        throw OutputError(std::string("cannot read ") + fileName + ": " + error.message());
    }
    if (!exists) return HeaderState::absent;
    // Cleared first, so that a reason read after a failed open is not left over from an earlier
    // call.
    errno = 0;
    std::ifstream file(fileName, std::ios::binary);
    if (!file) {
        const std::string reason = errno != 0 ? std::strerror(errno) : "unknown error";
        throw OutputError(std::string("cannot read ") + fileName + ": " + reason);
    }
    std::string firstLine;
    // An empty file fails here too, but without bad(), and counts as absent.
    if (!std::getline(file, firstLine)) {
        if (file.bad()) throw OutputError(std::string("cannot read ") + fileName);
        return HeaderState::absent;
    }
    return firstLine == header ? HeaderState::matching : HeaderState::differing;
}

bool endsWithLineEnd(const char* fileName) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(fileName, error);
    // Tested before error, which status may set for a missing file too.
    if (status.type() == std::filesystem::file_type::not_found) return true;
    // Only a regular file has a last line to look at.
    if (!error && !std::filesystem::is_regular_file(status)) return true;
    errno = 0;
    std::ifstream file(fileName, std::ios::binary | std::ios::ate);
    if (error || !file) {
        const std::string reason = error        ? error.message()
                                   : errno != 0 ? std::strerror(errno)
                                                : "unknown error";
        throw OutputError(std::string("cannot read ") + fileName + ": " + reason);
    }
    // Opened at its end, the file gives its size here: of 120 bytes, the one read is at offset
    // 119.
    const std::streamoff size = file.tellg();
    if (size <= 0) return true;
    file.seekg(size - 1);
    char last = 0;
    if (!file.get(last)) throw OutputError(std::string("cannot read ") + fileName);
    return last == '\n';
}

void appendMpiVectorRow(const char* fileName, int nbRanks, int nbThreads, int size,
                        float executionTime, float speedUp, float efficacity) {
    LineWriter fp(fileName, "a");
    // 2 ranks of 4 threads, size 1000, 0.5 s and a speed-up of 6 print
    // "2,4,1000,0.500000,6.000000,0.750000".
    fp.print("%d,%d,%d,%lf,%lf,%lf\n", nbRanks, nbThreads, size, executionTime, speedUp,
             efficacity);
    fp.close();
}

void appendMpiPiRow(const char* fileName, int nbRanks, int nbThreads, int nbPas,
                    float executionTime, float speedUp, float efficacity, double pi) {
    LineWriter fp(fileName, "a");
    // "%Lf" takes a long double, and variadic arguments widen no further than double, hence the
    // cast of pi.
    fp.print("%d,%d,%d,%lf,%lf,%lf,%Lf\n", nbRanks, nbThreads, nbPas, executionTime, speedUp,
             efficacity, static_cast<long double>(pi));
    fp.close();
}

// Nine decimals, as in out_runs.csv: the counter resolves nanoseconds.
void appendMpiRunRows(const char* fileName, const char* benchmark, int nbRanks, int size,
                      int nbThreads, const TimedRun* runs, std::size_t nbRuns,
                      std::size_t firstRun) {
    LineWriter fp(fileName, "a");
    for (std::size_t i = 0; i < nbRuns; ++i) {
        // With firstRun 6 and three runs, the rows are numbered 6, 7 and 8.
        fp.print("%s,%d,%d,%d,%zu,%.9f,%d,%s\n", benchmark, nbRanks, size, nbThreads, firstRun + i,
                 runs[i].seconds, runs[i].grantedThreads, runIdentifier().c_str());
    }
    fp.close();
}
