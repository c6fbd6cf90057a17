#include "harness/run_identity.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>

namespace {

std::string drawIdentifier() {
    std::random_device entropy;
    std::uint64_t value = static_cast<std::uint64_t>(entropy()) << 32 ^ entropy();
    // The clock as well, in case the system's entropy source repeats itself.
    value ^=
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

const std::string& runIdentifier() {
    static const std::string identifier = drawIdentifier();
    return identifier;
}
