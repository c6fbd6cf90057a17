// A small OpenMP program for the studies of a command: a loop over the team
// OMP_NUM_THREADS asks for, and the faults a user's program may have.
//   --size N            the loop's length (default 1000)
//   --fail-at N:STATUS  exit with STATUS when the size is N
//   --hang PIDFILE      write the process id to PIDFILE, then never end
//   --megabytes N       print N MiB to standard output, then a line to standard error
//   anything else       printed back as "arg=..."
// Every run prints "threads=T size=N": the team the runtime formed.
#include <omp.h>
#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    long size = 1000;
    long failSize = -1;
    int failStatus = 0;
    const char* pidFile = nullptr;
    long megabytes = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--size" && i + 1 < argc) {
            size = std::atol(argv[++i]);
        } else if (argument == "--fail-at" && i + 1 < argc) {
            const char* value = argv[++i];
            failSize = std::atol(value);
            failStatus = std::atoi(std::strchr(value, ':') + 1);
        } else if (argument == "--hang" && i + 1 < argc) {
            pidFile = argv[++i];
        } else if (argument == "--megabytes" && i + 1 < argc) {
            megabytes = std::atol(argv[++i]);
        } else {
            std::printf("arg=%s\n", argument.c_str());
        }
    }
    double sum = 0.0;
    int team = 0;
#pragma omp parallel reduction(+ : sum)
    {
#pragma omp single
        team = omp_get_num_threads();
#pragma omp for
        for (long i = 0; i < size; ++i) sum += 1.0 / static_cast<double>(i + 1);
    }
    std::printf("threads=%d size=%ld\n", team, size);
    std::fflush(stdout);
    if (sum < 0) return 9;  // keeps the loop
    if (size == failSize) return failStatus;
    if (pidFile != nullptr) {
        if (FILE* fp = std::fopen(pidFile, "w")) {
#ifdef _WIN32
            std::fprintf(fp, "%ld\n", static_cast<long>(_getpid()));
            std::fclose(fp);
        }
        for (;;) Sleep(INFINITE);
#else
            std::fprintf(fp, "%ld\n", static_cast<long>(getpid()));
            std::fclose(fp);
        }
        for (;;) pause();
#endif
    }
    const std::vector<char> line(1024 * 1024, 'x');
    for (long i = 0; i < megabytes; ++i) std::fwrite(line.data(), 1, line.size(), stdout);
    if (megabytes > 0) std::fprintf(stderr, "megabytes written\n");
    return 0;
}
