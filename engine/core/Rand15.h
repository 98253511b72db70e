#pragma once

#include <cstdint>

namespace vistrel {

/// The program's one random generator: the C runtime's linear congruence
/// (x 214013 + 2531011, bits 16 .. 30), 0 .. 32767. Runs repeat exactly from
/// a seed, and `value * n / 32767` stays inside 32 bits, which would not
/// hold for glibc's rand() with its 31-bit range.
struct Rand15 {
    uint32_t state = 1;

    Rand15() = default;
    explicit Rand15(uint32_t seed) : state(seed) {}

    int32_t Next()
    {
        state = state * 214013u + 2531011u;
        return int32_t((state >> 16) & 0x7FFF);
    }
};

} // namespace vistrel
