#pragma once

#include <cstddef>
#include <memory>
#include <new>

// A vector of floats whose first element starts a cache line. The allocator's
// own blocks of this size start 16 bytes past a line, so every thread's block
// of a static schedule straddles one line more than it needs to, and the
// vector addition loses several percent of its in-cache bandwidth to it.
inline constexpr std::size_t vectorAlignment = 64;

struct AlignedFloatsRelease {
    void operator()(float* floats) const {
        ::operator delete[](floats, std::align_val_t{vectorAlignment});
    }
};

using AlignedFloats = std::unique_ptr<float[], AlignedFloatsRelease>;

// Left uninitialised, as new float[length] would be.
inline AlignedFloats allocateAlignedFloats(std::size_t length) {
    void* memory = ::operator new[](length * sizeof(float), std::align_val_t{vectorAlignment});
    return AlignedFloats(static_cast<float*>(memory));
}
