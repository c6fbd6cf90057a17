// A whole OpenMP program to measure with `omp-speedup-sweep --command`: it
// counts the primes below a limit by trial division, in a team of
// OMP_NUM_THREADS threads, and prints the count.
//   g++ -O3 -fopenmp primes.cpp -o primes
//   omp-speedup-sweep --command './primes {size}' --sizes 1000000 --threads 2
// A large number costs more to test than a small one, so equal static blocks
// would leave the first threads idle: the numbers are handed out in chunks of
// 1000 to whichever thread is free.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

bool isPrime(long n) {
    if (n < 2) return false;
    if (n % 2 == 0) return n == 2;
    for (long divisor = 3; divisor * divisor <= n; divisor += 2)
        if (n % divisor == 0) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    long limit = 1000000;
    if (argc > 2) {
        std::fprintf(stderr, "usage: primes [LIMIT]\n");
        return 2;
    }
    if (argc == 2) {
        char* end = nullptr;
        errno = 0;
        limit = std::strtol(argv[1], &end, 10);
        if (end == argv[1] || *end != '\0' || errno != 0 || limit < 0) {
            std::fprintf(stderr, "primes: the limit must be a whole number from 0, not \"%s\"\n",
                         argv[1]);
            return 2;
        }
    }
    long nbPrimes = 0;
#pragma omp parallel for schedule(dynamic, 1000) reduction(+ : nbPrimes)
    for (long n = 2; n < limit; ++n)
        if (isPrime(n)) ++nbPrimes;
    // Printed, so the loop's result is used and the loop stays.
    std::printf("%ld primes below %ld\n", nbPrimes, limit);
    return 0;
}
